/*
 * Forwards two questions asked by pages to the platform layer, which answers them.
 */
#include "core/util/PlatformAnswers.h"

#include "core/linux/PlatformServicesImp.h"

namespace Tesk
{

String GetEmptyParagraph()
{
    return GetEmptyParagraphImp();
}

bool IsReminderSuppressed()
{
    return IsReminderSuppressedImp();
}

} // namespace Tesk
