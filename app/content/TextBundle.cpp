#include "app/content/ContentManager.h"

// Stand-in until the splitter is built.
Tesk::ErrorInfo* ContentManager::SplitTextBundle(const Tesk::String&, const Tesk::String&,
                                                 const Tesk::String&)
{
    return nullptr;
}
