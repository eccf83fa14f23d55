#pragma once

#include "app/navigation/Navigator.h"

class HelpManager;
class HomePage;
class MorePages;

/** The application's navigator: the home page is the home page's, the help pages the help
    manager's and the More page the More pages'.

    Owned by the application, which hands it to its parts; it holds nothing but references to the
    three, which the application owns beside it and which outlive every caller. Any thread that
    may show those pages may call it; no lock.
*/
class AppNavigator final : public Navigator
{
public:
    AppNavigator(HomePage& home, HelpManager& help, MorePages& more);

    AppNavigator(const AppNavigator&) = delete;
    AppNavigator& operator=(const AppNavigator&) = delete;

    void ShowHomePage() override;
    void ShowHelp(int step, int mode) override;
    void ShowCustomisePage() override;

private:
    HomePage& homePage;
    HelpManager& helpManager;
    MorePages& morePages;
};
