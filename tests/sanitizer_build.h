// Whether this test binary runs under AddressSanitizer: the suites that
// redirect its reports or ask it for a leak check include its interfaces
// only then.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VPF_TESTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VPF_TESTS_SANITIZED 1
#endif
#endif
