// The names of what a link of the HTML report can reach, derived from what
// the reader sees by one rule, so that `prog.html#ref-SetEmployee` can be
// typed and bookmarked:
//
//   L<n>               line n of the listing                L120
//   ref-<name>         an entry of the references section   ref-SetEmployee
//                                                           ref-Total%
//                                                           ref-120
//   kw-<keyword>       an entry of the keyword section,     kw-PRINT-USING
//                      its spaces written as "-"
//   missing-<label>    a Missing Line Numbers entry (/D)    missing-540
//   duplicate-<label>  a Duplicate Line Numbers entry (/D)  duplicate-100
//
// and "index", "listing", "keywords", "references", "missing" and
// "duplicate" for the index, the listing and each section. A name is
// spelled as its entry shows it, in its letter case; one that is not valid
// UTF-8 is taken as code page 437, as the page shows it.
#ifndef SRCMAP_REPORT_HTML_IDS_H_
#define SRCMAP_REPORT_HTML_IDS_H_

#include <string>
#include <string_view>

#include "report/cross_reference.h"

namespace srcmap {

// The id of the entry `name` of a section of `kind`.
std::string EntryId(SectionKind kind, std::string_view name);
// The same, appended to `out`.
void AppendEntryId(std::string* out, SectionKind kind, std::string_view name);

// The id of where a section of `kind` begins.
std::string_view SectionId(SectionKind kind);

// Appends to `out` the attribute value of a link to `id`: "#" and the id,
// every byte but the letters, digits and - . _ ~ ! $ ' ( ) * + , ; = : @ / ?
// percent-encoded, so that it needs no HTML escaping either.
void AppendFragmentLink(std::string* out, std::string_view id);

// The letter of the letter bar that `name` files under: "A" to "Z" for a
// name that begins with a letter of either case, "" for any other.
std::string_view LetterOf(std::string_view name);

}  // namespace srcmap

#endif  // SRCMAP_REPORT_HTML_IDS_H_
