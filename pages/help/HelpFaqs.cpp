#include "pages/help/HelpHost.h"
#include "pages/help/HelpManager.h"

// Placeholders until the FAQ pages are written: no FAQ is loaded or shown.
void HelpManager::LoadFaqs()
{
    faqTexts.RemoveAll();
}

void HelpManager::ShowFaqIndex() {}

void HelpManager::ShowFaqPage(int step)
{
    faqPageNumber += step;
}

void HelpManager::ShowFaqPageNumber(int number)
{
    faqPageNumber = number;
    ShowFaqPage(0);
}
