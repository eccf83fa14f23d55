#include "app/AppHostGlue.h"

#include "app/DovrelApp.h"

AppHostGlue::AppHostGlue(DovrelApp& application)
    : AppSideHost(application, application.GetLanguagePair(), application.GetNavigator(),
                  application.GetConnectionFailure()),
      app(application)
{
}
