#pragma once

#include "core/errors/ErrorInfo.h"

class DovrelApp;

/** The move to another level of the current pair: the level's first module (the smallest one
    installed, else the catalogue's first) becomes the pair's module, is loaded and the home page
    shows it. The grade and level come from a submitted form: they are only compared, and the
    module number that is stored, and becomes part of a script's path, is one whose grade and level
    match them.

    Owned by the application, which forwards DovrelApp::ChangeLevel here; it holds nothing but the
    application. Called on the form-query thread (the level screen's handler).
*/
class LevelChange
{
public:
    explicit LevelChange(DovrelApp& application);

    LevelChange(const LevelChange&) = delete;
    LevelChange& operator=(const LevelChange&) = delete;

    /** Makes the level's first module current and shows the home page; null, or the message for
        the user when the module cannot be loaded (see DovrelApp::ChangeLevel). */
    [[nodiscard]] Tesk::ErrorInfo* ChangeLevel(int grade, int level);

private:
    DovrelApp& app;
};
