#pragma once
#include "engine/match_spans.h"
#include <QString>
#include <cstdint>
#include <vector>

// The regular-expression primitives of every search, replace and extract. Each call uses its own
// RegExp with Multiline on and, except in IsValidRegex, Global on.

// The number of matches. A pattern that does not compile (or an engine that cannot be created)
// gives 0; a match that hits an engine limit throws VbError (VbErr::RegexResourceLimit), since
// 0 would report a file as having no hits.
int32_t CountMatches(const QString& Text, const QString& Pattern, bool IgnoreCase);

// Counts the matches and, when there is at least one, appends every matched text followed by
// CR LF, as one block, at the end of the extracted-text box. Failures pass to the caller.
int32_t ExtractMatches(const QString& Text, const QString& Pattern, bool IgnoreCase);

// Counts the matches, appending every matched text followed by CR LF to *Block and the first
// Keep matches to *Spans (each when given). Failures pass to the caller.
int32_t CollectMatches(const QString& Text, const QString& Pattern, bool IgnoreCase, QString* Block,
                       std::vector<MatchSpan>* Spans, int32_t Keep);

// The text with every match replaced; "$" sequences substitute, everything else is literal.
// Failures pass to the caller.
QString RegexReplace(const QString& Text, const QString& Replacement, const QString& Pattern, bool IgnoreCase);

// The replacement that makes RegexReplace insert `Text` exactly as it reads: every "$" doubled.
QString LiteralReplacement(const QString& Text);

// Compiles the pattern as the primitives above use it into the shared cache, so that threads that
// start matching later share the one compiled form. Failures are left to the matching.
void PrepareRegex(const QString& Pattern, bool IgnoreCase);

// True when the pattern executes on "test string" without failure.
bool IsValidRegex(const QString& Pattern);

// Literal replace: at most `Count` occurrences of `Find`, the first one at or after the 1-based
// position `Start`, left to right without overlap. `Compare` not 0 disregards case.
QString ReplaceText(const QString& Text, const QString& Find, const QString& Replacement, int32_t Start, int32_t Count,
                    int32_t Compare);

// Decodes "\\" to a backslash and "\r", "\n", "\t" (either case) to CR, LF and TAB.
QString DecodeReplacementEscapes(const QString& Replacement);
