// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/option_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <limits>
#include <optional>

#include "engine/failure.h"

namespace fractal {

namespace {

Failure Refused(const std::string& message) {
    return {FailureKind::Conversion, message};
}

bool LooksLikeOption(std::string_view word) {
    return word.size() >= 2 && word[0] == '-' &&
           (word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1])) != 0);
}

const OptionRow* RowNamed(std::string_view name) {
    for (const OptionRow& row : OptionTable()) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

const OptionRow* RowWithShortName(char letter) {
    for (const OptionRow& row : OptionTable()) {
        if (row.shortName != '\0' && row.shortName == letter) {
            return &row;
        }
    }
    return nullptr;
}

// "size" for "--size", "-s" or "---size".
std::string_view WithoutDashes(std::string_view name) {
    const size_t first = name.find_first_not_of('-');
    return first == std::string_view::npos ? std::string_view() : name.substr(first);
}

// Letters to insert, delete or change to turn one text into the other.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const size_t change = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string CountInWords(int count) {
    constexpr std::array<std::string_view, 5> kWords{"no", "one", "two", "three", "four"};
    if (count >= 0 && static_cast<size_t>(count) < kWords.size()) {
        return std::string(kWords[static_cast<size_t>(count)]);
    }
    return std::to_string(count);
}

// "four numbers: XMIN XMAX YMIN YMAX", "a name: KIND", "no value".
std::string ValuesInWords(const OptionRow& row) {
    std::string noun(row.noun);
    if (row.values == 0) {
        return "no value";
    }
    if (row.values == 1) {
        noun = "a " + noun;
    } else if (row.values == kOneOrMore) {
        noun = "one or more " + noun + "s";
    } else {
        noun = CountInWords(row.values) + " " + noun + "s";
    }
    return noun + ": " + std::string(row.placeholder);
}

std::string UnknownOption(std::string_view word) {
    std::string message = "unknown option " + std::string(word);
    if (const std::string nearest = NearestOption(word); !nearest.empty()) {
        message += " (did you mean " + nearest + "?)";
    }
    return message;
}

// A word that no option takes; the option before it, if it took all its
// texts, says how many it takes.
std::string StrayWord(const std::string& word, const OptionRow* before) {
    std::string message = "unexpected argument '" + word + "'";
    if (before != nullptr && before->values != kOneOrMore) {
        message += " (" + std::string(before->name) + " takes " + ValuesInWords(*before) + ")";
    }
    return message;
}

// The words of a command line and where reading has got to.
class WordCursor {
  public:
    explicit WordCursor(const std::vector<std::string>& words) : words_(words) {}

    bool AtEnd() const { return next_ == words_.size(); }
    const std::string& Take() { return words_[next_++]; }
    bool OptionsEnded() const { return optionsEnded_; }

    // The next word when it is a text rather than an option; "--" on the
    // way ends the options.
    std::optional<std::string> TakeText() {
        if (!optionsEnded_ && !AtEnd() && words_[next_] == "--") {
            optionsEnded_ = true;
            ++next_;
        }
        if (AtEnd() || (!optionsEnded_ && LooksLikeOption(words_[next_]))) {
            return std::nullopt;
        }
        return words_[next_++];
    }

    void EndOptions() { optionsEnded_ = true; }

  private:
    const std::vector<std::string>& words_;
    size_t next_ = 0;
    bool optionsEnded_ = false;
};

// The texts of `row`: the one joined to its word, if any, then the words
// after it.
std::vector<std::string> TextsOf(const OptionRow& row, std::optional<std::string> joined,
                                 WordCursor& words) {
    if (row.values == 0) {
        if (joined) {
            throw Refused(std::string(row.name) + " takes no value");
        }
        return {};
    }
    const size_t least = row.values == kOneOrMore ? 1 : static_cast<size_t>(row.values);
    const size_t most = row.values == kOneOrMore ? std::numeric_limits<size_t>::max() : least;
    std::vector<std::string> texts;
    if (joined) {
        texts.push_back(std::move(*joined));
    }
    while (texts.size() < most) {
        std::optional<std::string> text = words.TakeText();
        if (!text) {
            break;
        }
        texts.push_back(std::move(*text));
    }
    if (texts.size() < least) {
        throw Refused(std::string(row.name) + " needs " + ValuesInWords(row));
    }
    return texts;
}

// An option and the text joined to its word.
struct OptionWord {
    const OptionRow* row;
    std::optional<std::string> joined;
};

// "--name" or "--name=text".
OptionWord LongOption(const std::string& word) {
    const size_t equals = word.find('=');
    const OptionRow* row = RowNamed(std::string_view(word).substr(0, equals));
    if (row == nullptr) {
        throw Refused(UnknownOption(word.substr(0, equals)));
    }
    if (equals == std::string::npos) {
        return {row, std::nullopt};
    }
    return {row, word.substr(equals + 1)};
}

// "-o", "-oa.png" or a group of flags such as "-qh": every letter but the
// last names a flag. A long name written with one dash is a slip.
std::vector<OptionWord> ShortOptions(const std::string& word) {
    const std::string name = word.substr(0, word.find('='));
    if (word.size() > 2 && RowNamed("-" + name) != nullptr) {
        throw Refused(UnknownOption(name));
    }
    std::vector<OptionWord> options;
    for (size_t at = 1; at < word.size(); ++at) {
        const OptionRow* row = RowWithShortName(word[at]);
        if (row == nullptr) {
            throw Refused(UnknownOption(at == 1 ? word : "-" + word.substr(at, 1)));
        }
        if (row->values != 0 || at + 1 == word.size()) {
            const bool joined = at + 1 < word.size();
            options.push_back({row, joined ? std::optional(word.substr(at + 1)) : std::nullopt});
            break;
        }
        options.push_back({row, std::nullopt});
    }
    return options;
}

void RefuseConflicts(const GivenOptions& given) {
    for (const OptionConflict& conflict : OptionConflicts()) {
        if (given.contains(conflict.option) && given.contains(conflict.other)) {
            throw Refused(std::string(conflict.option) + " and " + std::string(conflict.other) +
                          " cannot both be given: " + std::string(conflict.why));
        }
    }
}

}  // namespace

std::string NearestOption(std::string_view word) {
    const std::string name(word.substr(0, word.find('=')));
    if (name.size() > 2 && name[1] != '-' && RowNamed("-" + name) != nullptr) {
        return "-" + name;
    }
    std::string nearest;
    size_t best = std::numeric_limits<size_t>::max();
    for (const OptionRow& row : OptionTable()) {
        const size_t distance = EditDistance(name, row.name);
        if (distance < best) {
            best = distance;
            nearest = row.name;
        }
    }
    // Two slips in a long name, one in a short one; more is another word.
    // So is a name all of whose letters would change: "--s" is no slip of
    // "--c", and "--" alone is a slip of nothing.
    const size_t most = name.size() >= 8 ? 2 : 1;
    const std::string_view letters = WithoutDashes(name);
    const bool slip = EditDistance(letters, WithoutDashes(nearest)) < letters.size();
    return best <= most && slip ? nearest : "";
}

OptionWords ReadOptionWords(const std::vector<std::string>& args) {
    OptionWords read;
    WordCursor words(args);
    const OptionRow* before = nullptr;
    while (!words.AtEnd()) {
        const std::string& word = words.Take();
        if (!words.OptionsEnded() && word == "--") {
            words.EndOptions();
            continue;
        }
        if (words.OptionsEnded() || !LooksLikeOption(word)) {
            throw Refused(StrayWord(word, before));
        }
        std::vector<OptionWord> options =
            word[1] == '-' ? std::vector{LongOption(word)} : ShortOptions(word);
        for (OptionWord& option : options) {
            std::vector<std::string> texts = TextsOf(*option.row, std::move(option.joined), words);
            if (option.row->convert == nullptr) {
                read.answer = option.row->name;
                return read;
            }
            read.given[std::string(option.row->name)] = std::move(texts);
            before = option.row;
        }
    }
    RefuseConflicts(read.given);
    return read;
}

}  // namespace fractal
