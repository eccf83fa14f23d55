#include "app/actions/PracticeHostGlue.h"

#include "app/DovrelApp.h"
#include "lessons/actions/ActionHost.h"
#include "lessons/forms/CourseFormHost.h"
#include "pages/handlers/HomeHost.h"

template <class Host>
PhrasePlayer& PracticeHostGlue<Host>::GetPlayer()
{
    return app.GetPhrasePlayer();
}

template <class Host>
void PracticeHostGlue<Host>::PlayNextPhrase()
{
    app.GetPhrasePlayer().PlayNextPhrase();
}

template <class Host>
void PracticeHostGlue<Host>::SetSpeakingOrder(int order)
{
    app.SetSpeakingOrder(order);
}

template <class Host>
void PracticeHostGlue<Host>::ShowPlayPage()
{
    app.ShowPlayPage();
}

template class PracticeHostGlue<HomeHost>;
template class PracticeHostGlue<ActionHost>;
template class PracticeHostGlue<CourseFormHost>;
