#include "app/AppHostGlue.h"

#include "app/DovrelApp.h"

AppHostGlue::AppHostGlue(DovrelApp& application)
    : AppSideHost(application, application, application.GetLanguagePair(), application.GetNavigator()),
      app(application)
{
}
