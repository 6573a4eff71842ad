// Enchant stands in for the system spell checker. Enchant checks words, not texts, so ICU's
// word break rules find the words of a text; only words of letters are asked about, never
// numbers, blanks or punctuation. Positions stay UTF-16 code units throughout.
#include <enchant.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "kvr_core/unicode.hpp"
#include "platform/spell_checker.hpp"
#include "trees/documents.hpp"

namespace kivora_app::platform {

namespace {

namespace fs = std::filesystem;

// The language of the locale that messages follow, as a dictionary names it ("en_US").
std::string locale_language() {
  // The first variable that is set and not empty decides, in the order of precedence POSIX gives
  // them; an empty one counts as unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string tag(value);
    // Cuts off the encoding and the modifier: "de_DE.UTF-8" becomes "de_DE". Without either mark
    // the whole value stays.
    tag = tag.substr(0, tag.find_first_of(".@"));
    return tag;
  }
  return {};
}

// Both separators are accepted, so "en_US" and "en-GB" each give "en".
std::string language_part(std::string_view tag) {
  return std::string(tag.substr(0, tag.find_first_of("_-")));
}

// ICU groups its status values in ranges. This span takes in letters, kana and ideographs, while
// blanks, punctuation and numbers lie below it.
bool is_letter_word(std::int32_t status) {
  return status >= UBRK_WORD_LETTER && status < UBRK_WORD_IDEO_LIMIT;
}

// Finds the words of a text with ICU and looks them up with Enchant. Dictionaries are requested
// when first needed and then kept. The break iterator and the dictionaries are shared by all
// calls, so check, guesses and learn each hold the mutex for their whole run; dict_for and known
// rely on their caller holding it.
class EnchantChecker final : public SpellChecker {
 public:
  explicit EnchantChecker(const std::optional<fs::path>& words_file)
      : broker_(enchant_broker_init()) {
    // The languages must be listed before pick_current runs, as it chooses among them.
    if (broker_ != nullptr) enchant_broker_list_dicts(broker_, &add_language, &languages_);
    current_ = pick_current();
    if (broker_ != nullptr && words_file) open_words(*words_file);
    UErrorCode error = U_ZERO_ERROR;
    // Opened without a text; check sets one on each call. If opening fails the pointer stays null
    // and check reports nothing.
    words_break_ = ubrk_open(UBRK_WORD, "", nullptr, 0, &error);
    if (U_FAILURE(error)) words_break_ = nullptr;
  }

  // The dictionaries belong to the broker and must be given back before the broker itself is
  // freed.
  ~EnchantChecker() override {
    if (words_break_ != nullptr) ubrk_close(words_break_);
    if (broker_ == nullptr) return;
    for (const auto& [tag, dict] : dicts_) enchant_broker_free_dict(broker_, dict);
    if (learned_ != nullptr) enchant_broker_free_dict(broker_, learned_);
    enchant_broker_free(broker_);
  }
  EnchantChecker(const EnchantChecker&) = delete;
  EnchantChecker& operator=(const EnchantChecker&) = delete;

  // Returns the first unknown word at or after start, or an empty range when there is none. In
  // "helo wrld", with both words unknown, start 0 gives location 0 and length 4, and start 4 gives
  // location 5 and length 4.
  SpellRange check(std::u16string_view text, std::size_t start,
                   const std::optional<std::string>& language) override {
    std::scoped_lock lock(mutex_);
    EnchantDict* dict = dict_for(language);
    if (dict == nullptr || words_break_ == nullptr || start >= text.size()) return {};
    UErrorCode error = U_ZERO_ERROR;
    ubrk_setText(words_break_, reinterpret_cast<const UChar*>(text.data()),
                 static_cast<std::int32_t>(text.size()), &error);
    if (U_FAILURE(error)) return {};
    // Called for its side effect: it moves the iterator to start, or to the next boundary when
    // start lies inside a word. Such a word is therefore passed over, not checked from its middle.
    ubrk_isBoundary(words_break_, static_cast<std::int32_t>(start));
    for (std::int32_t from = ubrk_current(words_break_), to = ubrk_next(words_break_);
         to != UBRK_DONE; from = to, to = ubrk_next(words_break_)) {
      // The status describes the stretch that ended at the latest boundary, so it must be read
      // before the iterator moves on.
      if (!is_letter_word(ubrk_getRuleStatus(words_break_))) continue;
      const auto word = kvr_core::unicode::from_utf16(text.substr(from, to - from));
      if (!known(dict, word)) {
        return {static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)};
      }
    }
    return {};
  }

  std::vector<std::string> guesses(std::u16string_view text, SpellRange range,
                                   const std::optional<std::string>& language) override {
    std::scoped_lock lock(mutex_);
    EnchantDict* dict = dict_for(language);
    // The location is checked because substr throws beyond the end; a length that reaches too far
    // is simply cut.
    if (dict == nullptr || range.location >= text.size() || range.length == 0) return {};
    const auto word = kvr_core::unicode::from_utf16(text.substr(range.location, range.length));
    std::size_t count = 0;
    char** list =
        enchant_dict_suggest(dict, word.data(), static_cast<ssize_t>(word.size()), &count);
    // The words are copied before Enchant's list is freed below. A null list gives an empty
    // result.
    std::vector<std::string> out(list, list + (list == nullptr ? 0 : count));
    if (list != nullptr) enchant_dict_free_string_list(dict, list);
    return out;
  }

  // With a words file the word is added there and outlasts the program; otherwise it is remembered
  // only as long as this checker lives.
  void learn(const std::string& word) override {
    std::scoped_lock lock(mutex_);
    if (learned_ != nullptr) {
      enchant_dict_add(learned_, word.data(), static_cast<ssize_t>(word.size()));
    } else {
      learned_here_.insert(word);
    }
  }

  // Needs no lock, because the list and the current language are not changed after the
  // constructor.
  std::vector<std::string> languages() override { return languages_; }
  std::string language() override { return current_; }

 private:
  // Called by Enchant once per dictionary, with the list passed as data. A tag that is already
  // listed is not added again.
  static void add_language(const char* tag, const char*, const char*, const char*, void* data) {
    auto& languages = *static_cast<std::vector<std::string>*>(data);
    if (std::ranges::find(languages, tag) == languages.end()) languages.emplace_back(tag);
  }

  // Prefers the exact locale, then any dictionary of the same language, then the first one listed.
  // With "de_AT" wanted and only "en_US" and "de_DE" listed, "de_DE" is chosen.
  std::string pick_current() const {
    if (languages_.empty()) return {};
    const auto wanted = locale_language();
    if (std::ranges::find(languages_, wanted) != languages_.end()) return wanted;
    const auto same_language = std::ranges::find_if(languages_, [&](const std::string& tag) {
      return language_part(tag) == language_part(wanted);
    });
    return same_language != languages_.end() ? *same_language : languages_.front();
  }

  // The learned words' file, made when missing so that Enchant can keep it.
  void open_words(const fs::path& file) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    // Append mode creates the file without ever emptying one that has appeared since the test.
    if (!fs::exists(file, error)) std::ofstream(file, std::ios::app);
    learned_ = enchant_broker_request_pwl_dict(broker_, file.c_str());
  }

  // A language that is not listed falls back to the current one. Null means that no dictionary is
  // available.
  EnchantDict* dict_for(const std::optional<std::string>& language) {
    const bool listed = language && std::ranges::find(languages_, *language) != languages_.end();
    const std::string& tag = listed ? *language : current_;
    if (tag.empty()) return nullptr;
    auto found = dicts_.find(tag);
    if (found != dicts_.end()) return found->second;
    EnchantDict* dict = enchant_broker_request_dict(broker_, tag.c_str());
    // Only a dictionary that was obtained is kept, so a failed request is made again the next
    // time.
    if (dict != nullptr) dicts_.emplace(tag, dict);
    return dict;
  }

  bool known(EnchantDict* dict, const std::string& word) const {
    const auto size = static_cast<ssize_t>(word.size());
    // Enchant answers 0 for a word it finds. Learned words are asked about second and count for
    // every language, since there is one list for all.
    if (enchant_dict_check(dict, word.data(), size) == 0) return true;
    if (learned_ != nullptr) return enchant_dict_check(learned_, word.data(), size) == 0;
    return learned_here_.contains(word);
  }

  std::mutex mutex_;
  EnchantBroker* broker_ = nullptr;
  std::vector<std::string> languages_;
  std::string current_;
  std::map<std::string, EnchantDict*> dicts_;
  EnchantDict* learned_ = nullptr;
  std::set<std::string> learned_here_;
  UBreakIterator* words_break_ = nullptr;
};

}  // namespace

std::unique_ptr<SpellChecker> enchant_spell_checker(const std::optional<fs::path>& words_file) {
  return std::make_unique<EnchantChecker>(words_file);
}

// Made on the first call and shared from then on. Without a data folder no words file is named,
// and learned words stay in memory.
SpellChecker& system_spell_checker() {
  static const auto checker = [] {
    auto folder = documents::app_data_folder();
    std::optional<fs::path> words;
    if (folder) words = *folder / "learned-words.dic";
    return enchant_spell_checker(words);
  }();
  return *checker;
}

}  // namespace kivora_app::platform
