/*
 * Gates configuration by model number: the receiver's current device type is compared with fixed
 * ranges, and a mismatch brings up an error box built around the model's display name.
 */
#include "console/SupportedModels.h"

#include "console/ReceiverText.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverModel.h"
#include "platform/ui/Messages.h"

bool IsConfigurableModel(int model)
{
    // The ranges are inclusive and rest on the numeric order of the R_ constants, so a new
    // constant numbered inside a range becomes configurable with no change here.
    return model == R_K40CA || (model >= R_K40FK && model <= R_K500VCA) || (model >= R_K700N && model <= R_K700DFK) ||
           (model >= R_K700E && model <= R_K700VS2CA);
}

std::string UnsupportedDeviceMessage(const std::string& displayName)
{
    // Written by hand and not derived from the ranges above, so the two must be changed together.
    return "This management software is designed to work with the following devices...\n\n"
           "\tK40+\n\tK40+ Pro\n\tK40CA\n\tK40CA Pro\n\tK40FK\n\tK40FK Pro\n\tK40 IP REMAP\n"
           "\tK500\n\tK500 Pro\n\tK500CA\n\tK500CA Pro\n\tK500CA-CS\n\tK500CA-CS2\n\tK500CA-RSA-CS\n"
           "\tK500FK\n\tK500FK Pro\n\tK500V\n\tK500VCA\n"
           "\tK700N\n\tK700D\n\tK700DFK\n\tK700E\n\tK700R\n\tK700M\n\tK700MCA\n\tK700\n\tK700CA\n"
           "\tK700S2\n\tK700S2CA\n\tK700V\n\tK700VCA\n\tK700VS2\n\tK700VS2CA\n\n"
           "The selected device, " +
           displayName + ", is not suported.";
}

bool CheckSupportedModel(QWidget* parent, ReceiverDevice& receiver)
{
    if (IsConfigurableModel(CurrentShort(receiver, DEVICE_TYPE))) return true;
    ui::ShowMessage(parent, UnsupportedDeviceMessage(ModelDisplayName(receiver)), "ERROR", ui::Icon::Error);
    return false;
}
