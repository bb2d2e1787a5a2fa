// libFuzzer target for the RTF reader and writer, for long runs by hand. Needs clang:
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target rtf_fuzzer
//   mkdir -p /tmp/rtf-corpus && cp resources/intro.rtf /tmp/rtf-corpus/
//   build-fuzz/rtf_fuzzer -max_total_time=600 -max_len=65536 /tmp/rtf-corpus
//
// It is built with AddressSanitizer and UBSan. Any input must end in a document or a refusal;
// a document read must write as RTF that reads back to the same text and looks.
#include "platform/rtf_reader.h"
#include "platform/rtf_writer.h"
#include <cstdlib>

namespace {
bool SameLooks(const RtfDocument& a, const RtfDocument& b) {
    if (a.text != b.text) return false;
    // Compare the look of every character, whatever the span boundaries.
    size_t i = 0, j = 0;
    for (int p = 0; p < a.text.size(); ++p) {
        while (i + 1 < a.spans.size() && a.spans[i + 1].start <= p) ++i;
        while (j + 1 < b.spans.size() && b.spans[j + 1].start <= p) ++j;
        if (!(a.formats[size_t(a.spans[i].format)] == b.formats[size_t(b.spans[j].format)])) return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const RunFormat base{QColor(Qt::black), false, QStringLiteral("Arial"), 10};
    const std::optional<RtfDocument> document =
        ReadRtf(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), base);
    if (!document) return 0;
    if (document->text.size() > qsizetype(size)) std::abort();
    const std::optional<RtfDocument> again = ReadRtf(WriteRtf(*document), base);
    if (!again || !SameLooks(*document, *again)) std::abort();
    return 0;
}
