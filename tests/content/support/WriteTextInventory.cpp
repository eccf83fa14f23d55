// Writes the translation inventory: velnora_text_inventory <repository folder> <output folder>.
// The output folder receives English_html.txt and English.txt (the reference lists), and the
// calls and texts the scan could not place are printed.

#include "tests/content/support/ContentChecks.h"
#include "tests/content/support/TextInventory.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: velnora_text_inventory <repository folder> <output folder>\n";
        return 2;
    }
    const Tesk::Testing::TextInventory inventory = Tesk::Testing::BuildTextInventory(argv[1]);
    std::filesystem::create_directories(argv[2]);
    const std::filesystem::path out(argv[2]);
    std::ofstream(out / "English_html.txt", std::ios::binary)
        << Tesk::Testing::FormatReferenceFile(inventory.pageTexts);
    std::ofstream(out / "English.txt", std::ios::binary)
        << Tesk::Testing::FormatReferenceFile(inventory.messageTexts);
    std::cout << inventory.pageTexts.size() << " page texts, " << inventory.messageTexts.size()
              << " other texts\n";
    for (const std::string& call : inventory.unresolvedCalls)
        std::cout << "unresolved: " << call << "\n";
    for (const std::string& text : inventory.unwritableTexts)
        std::cout << "cannot be written to a translation file: " << text << "\n";
    // The template families, for the record: what is missing or still in English.
    const std::string pages = std::string(argv[1]) + "/resources/Local Web";
    for (const std::string& family : Tesk::Testing::TemplateFamilies(pages))
    {
        const Tesk::Testing::FamilyReport report = Tesk::Testing::CheckTemplateFamily(pages, family);
        for (const std::string& language : report.missingLanguages)
            std::cout << "family " << family << ": no " << language << " file\n";
        for (const std::string& difference : report.differences)
            std::cout << "family " << family << ": " << difference << "\n";
        for (const std::string& text : report.stillEnglish)
            std::cout << "family " << family << ": English text in " << text << "\n";
    }
    return inventory.unresolvedCalls.empty() && inventory.unwritableTexts.empty() ? 0 : 1;
}
