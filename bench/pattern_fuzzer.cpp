// libFuzzer target for the regular-expression layer (the pattern translator and RegExp). Needs
// clang; ./test --sanitize runs it briefly. For a long run by hand:
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target pattern_fuzzer
//   build-fuzz/pattern_fuzzer -max_total_time=600 -max_len=256 -dict=bench/pattern_fuzzer.dict
//
// It is built with AddressSanitizer and UBSan. The first byte holds the flags; the rest, read as
// UTF-8, is the pattern, then after a NUL byte the text. Any pattern must end in matches or a
// refusal (bench/pattern_fuzz_case.h).
#include "bench/pattern_fuzz_case.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegExp::SetMatchLimit(20000);  // a pattern that backtracks without end fails quickly
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype nul = rest.indexOf('\0');
    const QString pattern = QString::fromUtf8(nul < 0 ? rest : rest.first(nul));
    const QString text = nul < 0 ? QStringLiteral("aAbsSkK\r\n \u00a0x\u017f\u212a\U0001F600z")
                                 : QString::fromUtf8(rest.sliced(nul + 1));
    pattern_fuzz::RunCase(pattern, text, data[0] & 7);
    return 0;
}
