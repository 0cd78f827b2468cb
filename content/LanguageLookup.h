#pragma once

#include <cstddef>
#include <map>
#include <string>

// The ISO 639 language codes that receivers report for audio and teletext PIDs, and the English
// names of the languages: the two-letter codes and the three-letter codes in both their
// bibliographic and their terminologic forms. Codes are compared exactly (lower case, no
// trimming); names are single-byte Windows-1252 text, as every text of the console.
class LanguageLookup {
public:
    LanguageLookup();
    virtual ~LanguageLookup();

    // The name of the language; the empty text for a code the table does not hold.
    std::string GetLanguageName(const std::string& code) const;

    struct Entry {
        const char* code;
        const char* name;
    };
    // The table's contents (content/LanguageCodes.cpp, made by tools/make-language-table.py).
    static const Entry kEntries[];
    static const size_t kEntryCount;

private:
    std::map<std::string, std::string> map;
};

// A Windows-1252 text (a language name, a code a receiver sent) as UTF-8, for the widgets.
std::string Windows1252ToUtf8(const std::string& text);

// The console's one table, built before the application and destroyed at exit.
extern const LanguageLookup LanguageTable;
