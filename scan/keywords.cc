#include "scan/keywords.h"

#include <algorithm>

#include "scan/scan_token.h"

namespace srcmap {
namespace {

// The vocabulary's words are few and fixed, so they are found through an
// open-addressed hash table laid out at compile time: the standard
// containers cannot be built in a constant expression, and a word is then
// found, or ruled out, in one or two probes with no start-up work.

constexpr bool IsSortedAndUnique(std::span<const std::string_view> words) {
  return std::adjacent_find(words.begin(), words.end(),
                            [](std::string_view a, std::string_view b) {
                              return !(a < b);
                            }) == words.end();
}
static_assert(IsSortedAndUnique(KeywordList));

constexpr bool IsKeywordEntry(std::string_view word) {
  return std::binary_search(KeywordList.begin(), KeywordList.end(), word);
}

static_assert(std::all_of(KeywordFacts.begin(), KeywordFacts.end(),
                          [](const KeywordFact& fact) {
                            return IsKeywordEntry(fact.Word);
                          }));

constexpr std::size_t CountHeadsNotKeywords() {
  std::size_t n = 0;
  for (const PhraseRow& row : PhraseTable)
    n += IsKeywordEntry(row.Head) ? 0 : 1;
  return n;
}

constexpr std::size_t kWordCount = KeywordList.size() + CountHeadsNotKeywords();

// Every keyword, then the phrase heads that are no keywords.
constexpr std::array<VocabularyWord, kWordCount> kWords = [] {
  std::array<VocabularyWord, kWordCount> words{};
  std::size_t n = 0;
  for (std::string_view keyword : KeywordList) {
    words[n++] = VocabularyWord{keyword, true, -1, KeywordEffect::kNone};
  }
  for (const KeywordFact& fact : KeywordFacts) {
    std::size_t at = 0;
    while (at < n && words[at].Text != fact.Word) ++at;
    words[at].Effect = fact.Effect;
  }
  for (std::size_t row = 0; row < PhraseTable.size(); ++row) {
    std::string_view head = PhraseTable[row].Head;
    std::size_t at = 0;
    while (at < n && words[at].Text != head) ++at;
    if (at == n) {
      words[n++] = VocabularyWord{head, false, -1, KeywordEffect::kNone};
    }
    words[at].Phrase = static_cast<std::int8_t>(row);
  }
  for (std::size_t at = 0; at < n; ++at) {
    words[at].Number = static_cast<std::uint8_t>(at);
  }
  return words;
}();

static_assert(std::all_of(kWords.begin(), kWords.end(),
                          [](const VocabularyWord& word) {
                            return word.Text.size() <= kLongestVocabularyWord;
                          }));

// FNV-1a over the bytes of the word.
constexpr std::uint32_t WordHash(std::string_view word) {
  std::uint32_t hash = 2166136261u;
  for (char c : word) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return hash;
}

constexpr std::size_t kSlotCount = 1024;  // a power of two, over 4x kWordCount
static_assert(kWords.size() < 255 && kWords.size() <= kVocabularyRoom);

// Per slot the number of the word there plus one; 0: empty. Collisions move
// on to the next slot.
constexpr std::array<std::uint8_t, kSlotCount> kSlots = [] {
  std::array<std::uint8_t, kSlotCount> slots{};
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    std::size_t at = WordHash(kWords[i].Text) % kSlotCount;
    while (slots[at] != 0) at = (at + 1) % kSlotCount;
    slots[at] = static_cast<std::uint8_t>(i + 1);
  }
  return slots;
}();

// The longest run of filled slots bounds the probes of any lookup.
constexpr std::size_t LongestRun() {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < 2 * kSlotCount; ++i) {
    run = kSlots[i % kSlotCount] != 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}
static_assert(LongestRun() <= 4);

// Per first byte, bit n set when some vocabulary word of n characters starts
// with it: most names are ruled out by this one look-up, before any hashing.
constexpr std::array<std::uint16_t, 256> kLengthsByFirst = [] {
  static_assert(kLongestVocabularyWord < 16);
  std::array<std::uint16_t, 256> lengths{};
  for (const VocabularyWord& word : kWords) {
    lengths[static_cast<unsigned char>(word.Text[0])] |=
        static_cast<std::uint16_t>(1u << word.Text.size());
  }
  return lengths;
}();

// word == upper for words of at most kLongestVocabularyWord bytes: compared
// here byte by byte, which costs less than the library call that operator==
// makes, and most words that share a slot differ in their first byte.
bool SameWord(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != upper[i]) return false;
  }
  return true;
}

}  // namespace

const VocabularyWord* FindWord(std::string_view upper) {
  if (upper.empty() || upper.size() > kLongestVocabularyWord) return nullptr;
  if ((kLengthsByFirst[static_cast<unsigned char>(upper[0])] >> upper.size() &
       1u) == 0) {
    return nullptr;
  }
  for (std::size_t at = WordHash(upper) % kSlotCount; kSlots[at] != 0;
       at = (at + 1) % kSlotCount) {
    const VocabularyWord& word = kWords[kSlots[at] - 1];
    if (SameWord(word.Text, upper)) return &word;
  }
  return nullptr;
}

bool LookupKeyword(ScanState& state) {
  if (state.Keyword.empty()) return false;
  SetWordToken(state.Token, state.Keyword);
  return true;
}

}  // namespace srcmap
