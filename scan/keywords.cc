#include "scan/keywords.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// A word of the vocabulary's length at most, as two 8-byte numbers: its
// bytes in the order a little-endian load reads them, zeros after it.
struct PaddedWord {
  std::uint64_t Low = 0;
  std::uint64_t High = 0;
};
static_assert(kLongestVocabularyWord <= 16);

constexpr PaddedWord PadWord(std::string_view word) {
  PaddedWord padded;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const std::uint64_t byte = static_cast<unsigned char>(word[i]);
    if (i < 8) {
      padded.Low |= byte << (8 * i);
    } else {
      padded.High |= byte << (8 * (i - 8));
    }
  }
  return padded;
}

constexpr std::size_t kSlotBits = 10;
constexpr std::size_t kSlotCount = std::size_t{1} << kSlotBits;  // over 4x

// Two independent multiplications, the top bits of their sum the slot: the
// hash is ready a multiplication's time after the word is. The factors are
// odd numbers picked, among random ones, for short runs of filled slots.
constexpr std::size_t WordHash(const PaddedWord& word) {
  const std::uint64_t mixed =
      word.Low * 0xA81AA40A2B0B8C13u + word.High * 0xA5F09E6345DDB87Du;
  return static_cast<std::size_t>(mixed >> (64 - kSlotBits));
}

static_assert(kWords.size() < 255);

// Per slot the number of the word there plus one; 0: empty. Collisions move
// on to the next slot.
constexpr std::array<std::uint8_t, kSlotCount> kSlots = [] {
  std::array<std::uint8_t, kSlotCount> slots{};
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    std::size_t at = WordHash(PadWord(kWords[i].Text));
    while (slots[at] != 0) at = (at + 1) % kSlotCount;
    slots[at] = static_cast<std::uint8_t>(i + 1);
  }
  return slots;
}();

// The words in their padded form, in the order of kWords.
constexpr std::array<PaddedWord, kWordCount> kPaddedWords = [] {
  std::array<PaddedWord, kWordCount> padded{};
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    padded[i] = PadWord(kWords[i].Text);
  }
  return padded;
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

}  // namespace

const VocabularyWord* FindWord(std::string_view upper) {
  if (upper.empty() || upper.size() > kLongestVocabularyWord) return nullptr;
  std::array<char, kPaddedWordBytes> padded{};
  std::copy(upper.begin(), upper.end(), padded.begin());
  return FindPaddedWord(padded, upper.size());
}

const VocabularyWord* FindPaddedWord(
    const std::array<char, kPaddedWordBytes>& padded, std::size_t length) {
  if (length == 0 || length > kLongestVocabularyWord) return nullptr;
  if ((kLengthsByFirst[static_cast<unsigned char>(padded[0])] >> length & 1u) ==
      0) {
    return nullptr;
  }
  PaddedWord word;
  std::memcpy(&word.Low, padded.data(), sizeof word.Low);
  std::memcpy(&word.High, padded.data() + 8, sizeof word.High);
  if constexpr (std::endian::native == std::endian::big) {
    word.Low = __builtin_bswap64(word.Low);
    word.High = __builtin_bswap64(word.High);
  }
  for (std::size_t at = WordHash(word); kSlots[at] != 0;
       at = (at + 1) % kSlotCount) {
    const std::size_t number = kSlots[at] - 1u;
    if (kPaddedWords[number].Low == word.Low &&
        kPaddedWords[number].High == word.High) {
      return &kWords[number];
    }
  }
  return nullptr;
}

bool LookupKeyword(ScanState& state) {
  if (state.Keyword.empty()) return false;
  SetWordToken(state.Token, state.Keyword);
  return true;
}

}  // namespace srcmap
