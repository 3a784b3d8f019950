// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared_view.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/bound_text.h"
#include "engine/failure.h"
#include "engine/integer_text.h"
#include "engine/word_list.h"
#include "imagefile/picture_failures.h"
#include "imagefile/picture_reader.h"
#include "imagefile/request_texts.h"

namespace fractal::ui {

namespace {

constexpr std::string_view kRenderProgram = "fractal-render";
// Numbers on fractal-render's command line are written with a full stop.
constexpr std::string_view kSeparator = ".";

Failure CommandFailure(const std::string& message) {
    return {FailureKind::Conversion, message};
}

// Words split at blanks; a word in matching quotes loses them, and a
// backslash that continues a shell line is no word.
std::vector<std::string> WordsOf(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i])) != 0) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) == 0) {
            ++i;
        }
        std::string word(text.substr(start, i - start));
        const bool quoted = word.size() >= 2 && (word.front() == '\'' || word.front() == '"') &&
                            word.back() == word.front();
        if (quoted) {
            word = word.substr(1, word.size() - 2);
        }
        if (word == "\\") {
            continue;
        }
        // --name=value is --name value.
        const size_t equals = word.find('=');
        if (word.starts_with("--") && equals != std::string::npos) {
            words.push_back(word.substr(0, equals));
            word = word.substr(equals + 1);
        }
        words.push_back(std::move(word));
    }
    return words;
}

bool IsProgram(std::string_view word) {
    return word == kRenderProgram ||
           (word.ends_with(kRenderProgram) && word[word.size() - kRenderProgram.size() - 1] == '/');
}

// An option's name ("--view", "-o"); "-2.3" and "-.5" are numbers.
bool IsOption(std::string_view word) {
    if (word.size() < 2 || word[0] != '-') {
        return false;
    }
    const unsigned char next = word[1] == '-' && word.size() > 2 ? word[2] : word[1];
    return std::isalpha(next) != 0;
}

// The words of a command after the program's name, an option at a time.
class OptionWords {
  public:
    explicit OptionWords(std::vector<std::string> words) : words_(std::move(words)) {}

    bool AtEnd() const { return next_ >= words_.size(); }
    std::string Take() { return words_[next_++]; }

    // The `count` values of `option`, the words up to the next option.
    std::vector<std::string> Values(const std::string& option, size_t count) {
        std::vector<std::string> values;
        while (values.size() < count && !AtEnd() && !IsOption(words_[next_])) {
            values.push_back(Take());
        }
        if (values.size() < count) {
            throw CommandFailure(option + ": нужно значений: " + std::to_string(count));
        }
        return values;
    }

    // The values of an option the window does not take: they are passed over.
    void SkipValues() {
        while (!AtEnd() && !IsOption(words_[next_])) {
            ++next_;
        }
    }

  private:
    std::vector<std::string> words_;
    size_t next_ = 0;
};

// A word of a pasted text as a message quotes it: a word of megabytes
// would hold the window for as long as its box takes to lay it out, so a
// long one shows its start only, cut between characters.
constexpr size_t kQuotedAtMost = 64;

std::string Quoted(const std::string& word) {
    if (word.size() <= kQuotedAtMost) {
        return word;
    }
    size_t cut = kQuotedAtMost;
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0U) == 0x80U) {
        --cut;
    }
    return word.substr(0, cut) + "…";
}

// A conversion's failure with the option it belongs to in front of it, and
// the text it quotes shortened as Quoted shortens it.
template <typename Convert>
auto ForOption(const std::string& option, const std::string& text, const Convert& convert) {
    try {
        return convert();
    } catch (const Failure& failure) {
        std::string message = failure.what();
        if (const size_t at = message.find(text); at != std::string::npos && !text.empty()) {
            message.replace(at, text.size(), Quoted(text));
        }
        throw CommandFailure(option + ": " + message);
    }
}

Extended BoundOf(const std::string& option, const std::string& text) {
    return ForOption(option, text, [&] { return ParseBound(text, kSeparator); });
}

int32_t IntegerOf(const std::string& option, const std::string& text) {
    return ForOption(option, text, [&] { return ParseInteger(text); });
}

// "mandelbrot, julia или julia2"
std::string KindNamesInRussian() {
    return WordList(kKinds, &KindEntry::name, " или ");
}

FractalKind KindOf(const std::string& text) {
    const std::optional<FractalKind> kind = KindFromName(text);
    if (!kind) {
        throw CommandFailure("--kind: '" + Quoted(text) + "' — не " + KindNamesInRussian());
    }
    return *kind;
}

// The window shows square pictures within the limit of its memory.
int32_t SquareSize(int32_t width, int32_t height) {
    if (width != height) {
        throw CommandFailure("Окно показывает только квадратные рисунки, а этот " +
                             std::to_string(width) + " × " + std::to_string(height));
    }
    if (!PictureFits(width, height)) {
        throw CommandFailure("Окно не может показать рисунок " + std::to_string(width) + " × " +
                             std::to_string(height));
    }
    return width;
}

// What the command's options give, converted option by option.
struct GivenOptions {
    SharedView view;
    bool viewGiven = false;
    bool factorsGiven = false;
    int32_t width = kStartSize;
    int32_t height = kStartSize;
};

// fractal-render's short forms of the options the window takes.
std::string LongFormOf(const std::string& option) {
    if (option == "-k") {
        return "--kind";
    }
    if (option == "-s") {
        return "--size";
    }
    if (option == "-i") {
        return "--iterations";
    }
    return option;
}

void TakeOption(const std::string& written, OptionWords& words, GivenOptions& given) {
    const std::string option = LongFormOf(written);
    SharedView& view = given.view;
    if (option == "--kind") {
        view.kind = KindOf(words.Values(option, 1)[0]);
    } else if (option == "--view") {
        const std::vector<std::string> v = words.Values(option, 4);
        view.bounds = {BoundOf(option, v[0]), BoundOf(option, v[1]), BoundOf(option, v[2]),
                       BoundOf(option, v[3])};
        given.viewGiven = true;
    } else if (option == "--size") {
        given.width = given.height = IntegerOf(option, words.Values(option, 1)[0]);
    } else if (option == "--width") {
        given.width = IntegerOf(option, words.Values(option, 1)[0]);
    } else if (option == "--height") {
        given.height = IntegerOf(option, words.Values(option, 1)[0]);
    } else if (option == "--iterations") {
        view.MaxIterations = IntegerOf(option, words.Values(option, 1)[0]);
    } else if (option == "--factors") {
        const std::vector<std::string> f = words.Values(option, 3);
        view.factors = {IntegerOf(option, f[0]), IntegerOf(option, f[1]), IntegerOf(option, f[2])};
        given.factorsGiven = true;
    } else if (option == "--c") {
        const std::vector<std::string> c = words.Values(option, 2);
        view.constant = PlanePoint{BoundOf(option, c[0]), BoundOf(option, c[1])};
    } else {
        words.SkipValues();
    }
}

// A picture's request as the window takes it.
SharedView ViewOfRequest(const RecordedRequest& recorded) {
    const RenderRequest& r = recorded.request;
    SharedView view;
    view.kind = r.kind;
    view.bounds = recorded.bounds;
    view.size = SquareSize(r.width, r.height);
    view.MaxIterations = r.MaxIterations;
    view.factors = r.factors;
    view.constant = PlanePoint{r.C_real, r.C_imag};
    return view;
}

}  // namespace

std::string RenderCommandText(const SharedView& view) {
    std::string text(kRenderProgram);
    const auto add = [&text](std::string_view word) { text.append(" ").append(word); };
    add("--kind");
    add(KindName(view.kind));
    add("--view");
    for (const Extended bound :
         {view.bounds.Xmin, view.bounds.Xmax, view.bounds.Ymin, view.bounds.Ymax}) {
        add(ExactBoundText(bound));
    }
    add("--size");
    add(FormatInteger(view.size));
    add("--iterations");
    add(FormatInteger(view.MaxIterations));
    add("--factors");
    for (const int32_t factor :
         {view.factors.RedFactor, view.factors.GreenFactor, view.factors.BlueFactor}) {
        add(FormatInteger(factor));
    }
    if (view.constant) {
        add("--c");
        add(ExactBoundText(view.constant->Re));
        add(ExactBoundText(view.constant->Im));
    }
    return text;
}

SharedView ViewOfRenderCommand(std::string_view text) {
    std::vector<std::string> all = WordsOf(text);
    if (all.empty() || !IsProgram(all.front())) {
        throw CommandFailure("Текст не начинается со слова fractal-render");
    }
    all.erase(all.begin());
    OptionWords words(std::move(all));
    GivenOptions given;
    while (!words.AtEnd()) {
        std::string option = words.Take();
        if (!IsOption(option)) {
            throw CommandFailure("Лишнее слово в команде: '" + Quoted(option) + "'");
        }
        TakeOption(option, words, given);
    }
    // fractal-render's defaults that follow the kind, as its buttons set them.
    if (!given.viewGiven) {
        given.view.bounds = DefaultView(given.view.kind);
    }
    if (!given.factorsGiven && given.view.kind == FractalKind::Julia2) {
        given.view.factors = kJulia2Factors;
    }
    given.view.size = SquareSize(given.width, given.height);
    return given.view;
}

SharedView ViewRecordedIn(const std::string& path) {
    // Opening a named pipe or a device waits for whatever writes to it, and
    // the window would wait with it; only a file can hold a picture.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw PictureFailure(PictureFailureKind::FileRead,
                             "Не удаётся прочитать рисунок " + path + ": это не файл");
    }
    std::vector<PictureText> texts;
    try {
        texts = OpenPicture(path)->texts();
    } catch (const Failure& failure) {
        throw PictureFailure(PictureFailureKind::FileRead,
                             "Не удаётся прочитать рисунок " + path + ": " + failure.what());
    }
    RecordedRequest recorded;
    try {
        recorded = RequestFromTexts(texts);
    } catch (const Failure& failure) {
        throw PictureFailure(PictureFailureKind::FileRead,
                             "Рисунок " + path + " не хранит запроса, по которому он сделан (" +
                                 failure.what() + ")");
    }
    return ViewOfRequest(recorded);
}

}  // namespace fractal::ui
