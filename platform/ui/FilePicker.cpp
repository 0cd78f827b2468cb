#include "platform/ui/FilePicker.h"

#include <QFileDialog>
#include <QStringList>

namespace ui {
namespace {

class QtFilePicker : public FilePicker {
public:
    std::optional<std::string> Pick(QWidget* parent, const FileRequest& request) override
    {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save || !request.mustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilter(QtFilter(request.filter));
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        // A name with wild cards is the filter the dialog already shows, not a file name.
        const QString initial = QString::fromStdString(request.initialName);
        if (!initial.contains(QLatin1Char('*')) && !initial.contains(QLatin1Char('?'))) dialog.selectFile(initial);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().front().toStdString();
    }
};

QtFilePicker qtPicker;
FilePicker* current = &qtPicker;

}  // namespace

std::optional<std::string> PickFile(QWidget* parent, const FileRequest& request)
{
    return current->Pick(parent, request);
}

QString QtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        // "*.*" means every file; on Linux it would hide the files whose names have no point.
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
        // Qt takes the patterns from the parentheses of the label, so they show what is matched.
        QString label = parts[i];
        const qsizetype open = label.lastIndexOf(QLatin1Char('('));
        if (open >= 0) label.truncate(open);
        entries << label.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

ScopedFilePicker::ScopedFilePicker(FilePicker& picker) : previous_(current) { current = &picker; }
ScopedFilePicker::~ScopedFilePicker() { current = previous_; }

}  // namespace ui
