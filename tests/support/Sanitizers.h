#pragma once

// Which sanitizer a test program was built with, for the few tests whose waiting must follow a
// sanitizer's own way of running things. gcc defines __SANITIZE_THREAD__; clang answers
// __has_feature(thread_sanitizer).

#if defined(__SANITIZE_THREAD__)
#define VELNORA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELNORA_THREAD_SANITIZER 1
#endif
#endif
#ifndef VELNORA_THREAD_SANITIZER
#define VELNORA_THREAD_SANITIZER 0
#endif

namespace Tesk::Testing
{

constexpr bool underThreadSanitizer = VELNORA_THREAD_SANITIZER != 0;

} // namespace Tesk::Testing
