#include "pages/help/HelpManager.h"

HelpManager::HelpManager() = default;

HelpManager::~HelpManager() = default;

// Stand-in until the topic help is assembled.
Tesk::ErrorInfo* HelpManager::AssembleTopicHelp(const Tesk::String&, const Tesk::String&, const Tesk::String&,
                                                const Tesk::String&)
{
    return nullptr;
}

// The help and FAQ pages come later; until then there is nothing to load or show.
void HelpManager::LoadFaqs() {}

void HelpManager::LoadTopicsHelp(Tesk::Module*, int) {}

void HelpManager::ShowHelp(int, int) {}
