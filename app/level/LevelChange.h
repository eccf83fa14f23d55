#pragma once

#include "app/AppHostGlue.h"
#include "core/errors/ErrorInfo.h"
#include "pages/handlers/LevelManagementHost.h"

class ContentManager;
class HelpManager;
class HintPopup;
class PhrasePlayer;
class PurchaseManager;

/** The move to another level of the current pair: the level's first module (the smallest one
    installed, else the catalogue's first) becomes the pair's module, is loaded and the home page
    shows it. The grade and level come from a submitted form: they are only compared, and the
    module number that is stored, and becomes part of a script's path, is one whose grade and level
    match them.

    It is itself the level screen's handler's host (LevelManagementHost), with the hint popup
    beside the change. Owned by the application, which forwards DovrelApp::ChangeLevel here and
    hands it to that handler; it outlives it. It holds nothing but references: the frame (the
    settings and the data folder), the language pair, the navigator (the home page), the
    connection failure (its host's answers), the catalogue, the content manager, the help manager,
    the phrase player and the hint popup. Called on the form-query thread (the level screen's
    handler).
*/
class LevelChange final : public LevelManagementHost, public AppHostGlue
{
public:
    LevelChange(const AppHostGlue::Parts& parts, PurchaseManager& catalogue, ContentManager& content,
                HelpManager& help, PhrasePlayer& player, HintPopup& hints);

    LevelChange(const LevelChange&) = delete;
    LevelChange& operator=(const LevelChange&) = delete;

    /** Makes the level's first module current and shows the home page; null, or the message for
        the user when the module cannot be loaded (see DovrelApp::ChangeLevel). */
    [[nodiscard]] Tesk::ErrorInfo* ChangeLevel(int grade, int level) override;
    void ShowHintPopup() override;

private:
    PurchaseManager& purchaseManager;
    ContentManager& contentManager;
    HelpManager& helpManager;
    PhrasePlayer& phrasePlayer;
    HintPopup& hintPopup;
};
