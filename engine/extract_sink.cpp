/*
 * Keeps one provider for the process and asks it for the sink at each call.
 */
#include "engine/extract_sink.h"
#include "platform/vb_error.h"

namespace {
std::function<ExtractSink*()> g_provider;
}

void SetExtractSinkProvider(std::function<ExtractSink*()> provider) {
    g_provider = std::move(provider);
}

ExtractSink* CurrentExtractSink() {
    ExtractSink* sink = g_provider ? g_provider() : nullptr;
    // A provider that returns null fails like an unset one.
    if (!sink)
        throw VbError(VbErr::InvalidProcedureCall, QStringLiteral("The extracted-text window is not available."));
    return sink;
}
