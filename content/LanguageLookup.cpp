#include "content/LanguageLookup.h"

const LanguageLookup LanguageTable;

LanguageLookup::LanguageLookup()
{
    for (size_t i = 0; i < kEntryCount; ++i) map.emplace(kEntries[i].code, kEntries[i].name);
}

LanguageLookup::~LanguageLookup() = default;

std::string LanguageLookup::GetLanguageName(const std::string& code) const
{
    const auto found = map.find(code);
    return found == map.end() ? std::string() : found->second;
}
