/*
 * Forwards each navigation call to the object that builds the page, on the caller's thread and
 * without a lock, so callers depend only on Navigator.
 */
#include "app/navigation/AppNavigator.h"

#include "app/home/HomePage.h"
#include "app/more/MorePages.h"
#include "pages/help/HelpManager.h"

AppNavigator::AppNavigator(HomePage& home, HelpManager& help, MorePages& more)
    : homePage(home), helpManager(help), morePages(more)
{
}

void AppNavigator::ShowHomePage()
{
    homePage.Show();
}

void AppNavigator::ShowHelp(int step, int mode)
{
    helpManager.ShowHelp(step, mode);
}

void AppNavigator::ShowCustomisePage()
{
    morePages.ShowCustomisePage();
}
