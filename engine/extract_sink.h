#pragma once
#include <QString>
#include <functional>

// Where ExtractMatches puts the matched texts: the end of the extracted-text box. The window
// layer provides it, so the engine holds no widget.
class ExtractSink {
public:
    virtual ~ExtractSink() = default;
    virtual void AppendAtEnd(const QString& block) = 0;
};

// Sets the function that returns the sink (creating its window on first use).
void SetExtractSinkProvider(std::function<ExtractSink*()> provider);

// The sink of the provider; throws VbError when no provider is set.
ExtractSink* CurrentExtractSink();
