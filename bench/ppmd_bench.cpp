// BLOB compression levels 2 and 3 (PPMd in fixed-size blocks) against zlib at
// level 9 on a corpus made here, deterministically: English-like prose drawn
// from a word list with Zipf-like frequencies, and catalogue-like lines (titles,
// URLs, paths, dates). Prints the compression ratio and MB/s (10^6 bytes of
// plain data per second) for compression and decompression; every result is
// decoded and compared with the input.
//
//   bench_ppmd [--quick] [--mb N] [--runs N]

#include "storage/ppmd/PpmdBlockCoder.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace filomark;

namespace {

using Bytes = std::vector<std::uint8_t>;

// ZipfWords treats the position in this array as the rank, so words near the front are drawn most
// often.
const char* const kWords[] = {
    "the", "of", "and", "to", "a", "in", "is", "that", "it", "was", "for", "on", "are", "as", "with", "his",
    "they", "at", "be", "this", "from", "have", "or", "by", "one", "had", "not", "but", "what", "all", "were",
    "when", "we", "there", "can", "an", "your", "which", "their", "said", "if", "do", "will", "each", "about",
    "how", "up", "out", "them", "then", "she", "many", "some", "so", "these", "would", "other", "into", "has",
    "more", "her", "two", "like", "him", "see", "time", "could", "no", "make", "than", "first", "been", "its",
    "who", "now", "people", "my", "made", "over", "did", "down", "only", "way", "find", "use", "may", "water",
    "long", "little", "very", "after", "words", "called", "just", "where", "most", "know", "get", "through",
    "back", "much", "before", "go", "good", "new", "write", "our", "used", "me", "man", "too", "any", "day",
    "same", "right", "look", "think", "also", "around", "another", "came", "come", "work", "three", "word",
    "must", "because", "does", "part", "even", "place", "well", "such", "here", "take", "why", "things",
    "help", "put", "years", "different", "away", "again", "off", "went", "old", "number", "great", "tell",
    "men", "say", "small", "every", "found", "still", "between", "name", "should", "home", "big", "give",
    "air", "line", "set", "own", "under", "read", "last", "never", "us", "left", "end", "along", "while",
    "might", "next", "sound", "below", "saw", "something", "thought", "both", "few", "those", "always",
    "looked", "show", "large", "often", "together", "asked", "house", "world", "going", "want", "school",
    "important", "until", "form", "food", "keep", "children", "feet", "land", "side", "without", "boy",
    "once", "animals", "life", "enough", "took", "sometimes", "four", "head", "above", "kind", "began",
    "almost", "live", "page", "got", "earth", "need", "far", "hand", "high", "year", "mother", "light",
    "country", "father", "let", "night", "picture", "being", "study", "second", "soon", "story", "since",
    "white", "ever", "paper", "hard", "near", "sentence", "better", "best", "across", "during", "today",
    "however", "sure", "knew", "try", "told", "young", "sun", "thing", "whole", "hear", "example", "heard",
    "several", "change", "answer", "room", "sea", "against", "top", "turned", "learn", "point", "city",
    "catalogue", "library", "museum", "archive", "collection", "journey", "river", "mountain", "garden",
    "winter", "summer", "history", "science", "music", "letters", "government", "village", "morning"};

// Picks word ranks with weight 1 / (rank + 1), as word frequencies run.
class ZipfWords {
public:
    // cumulative_[i] holds 1/1 + 1/2 + ... + 1/(i+1); the last entry is the total weight, and each
    // word owns the span between the previous sum and its own.
    explicit ZipfWords(std::uint32_t seed) : random_(seed)
    {
        double total = 0;
        for (std::size_t i = 0; i < std::size(kWords); ++i)
            cumulative_.push_back(total += 1.0 / static_cast<double>(i + 1));
    }
    const char* Next()
    {
        // Scales a 32-bit draw (mt19937 yields values below 2^32) into [0, total weight) and takes
        // the first sum not below it: with sums 1, 1.5, 1.83, ... a pick of 1.2 lands on index 1.
        const double pick = static_cast<double>(random_()) / 4294967296.0 * cumulative_.back();
        const auto at = std::lower_bound(cumulative_.begin(), cumulative_.end(), pick) - cumulative_.begin();
        // The clamp keeps the index inside the array even when lower_bound runs past the last sum.
        return kWords[std::min<std::size_t>(static_cast<std::size_t>(at), std::size(kWords) - 1)];
    }
    // Remainder of one draw, in [0, limit); it uses the same generator as Next, so the order of
    // calls fixes the generated text.
    std::uint32_t Below(std::uint32_t limit) { return random_() % limit; }

private:
    // Callers seed it with a constant, so each corpus comes out the same from run to run.
    std::mt19937 random_;
    std::vector<double> cumulative_;
};

// Upper-cases an ASCII lower-case first letter; any other word is returned unchanged.
std::string Capitalised(std::string word)
{
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

// Sentences of 5 to 22 words (5 + Below(18)), with a comma between words one time in 12, a
// question mark one time in 10, and a blank line after 3 to 7 sentences.
Bytes MakeProse(std::size_t size)
{
    ZipfWords words(1931);
    std::string text;
    // The slack covers the sentence that runs past size before the final cut.
    text.reserve(size + 256);
    int sentencesInParagraph = 0;
    while (text.size() < size) {
        const int length = 5 + static_cast<int>(words.Below(18));
        for (int i = 0; i < length; ++i) {
            const std::string word = words.Next();
            text += i == 0 ? Capitalised(word) : word;
            if (i + 1 < length)
                text += words.Below(12) == 0 ? ", " : " ";
        }
        text += words.Below(10) == 0 ? "? " : ". ";
        if (++sentencesInParagraph >= 3 + static_cast<int>(words.Below(5))) {
            text += "\n\n";
            sentencesInParagraph = 0;
        }
    }
    // Cuts the text to exactly size bytes, so it may end in the middle of a word.
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

// Each line holds tab-separated fields: a running number, a capitalised title, an https URL, a
// file path and a timestamp.
Bytes MakeCatalogueLines(std::size_t size)
{
    static const char* const hosts[] = {"www.example.com", "docs.example.org", "news.example.net", "en.wiki.example.org",
                                        "blog.example.com", "files.example.net", "archive.example.org"};
    static const char* const roots[] = {"/home/anna/Documents", "/home/anna/Pictures", "/srv/media/music",
                                        "/mnt/backup/projects", "C:\\Users\\anna\\Downloads"};
    static const char* const extensions[] = {".pdf", ".html", ".jpg", ".mp3", ".txt", ".odt", ".png", ".zip"};
    ZipfWords words(2718);
    std::string text;
    text.reserve(size + 512);
    std::uint32_t id = 1;
    while (text.size() < size) {
        std::string title;
        const int titleWords = 2 + static_cast<int>(words.Below(7));
        for (int i = 0; i < titleWords; ++i) {
            if (i > 0)
                title += ' ';
            title += Capitalised(words.Next());
        }
        std::string slug;
        for (char c : title)
            slug += c == ' ' ? '-' : static_cast<char>(c | 0x20);
        const char* root = roots[words.Below(std::size(roots))];
        // The only root that starts with 'C' is a Windows-style path, so its components are joined
        // with backslashes.
        const char separator = root[0] == 'C' ? '\\' : '/';
        char date[32];
        // One draw per statement, so the corpus does not depend on argument evaluation order.
        const unsigned year = 1998 + words.Below(28);
        const unsigned month = 1 + words.Below(12);
        // Days stop at 28, so the date is valid in every month.
        const unsigned day = 1 + words.Below(28);
        const unsigned hour = words.Below(24);
        const unsigned minute = words.Below(60);
        std::snprintf(date, sizeof date, "%04u-%02u-%02u %02u:%02u", year, month, day, hour, minute);
        text += std::to_string(id++);
        text += '\t';
        text += title;
        text += "\thttps://";
        text += hosts[words.Below(std::size(hosts))];
        text += '/';
        text += words.Next();
        text += '/';
        text += slug;
        // One line in three gets a query string.
        if (words.Below(3) == 0)
            text += "?id=" + std::to_string(words.Below(1000000));
        text += '\t';
        text += root;
        text += separator;
        text += Capitalised(words.Next());
        text += separator;
        text += slug;
        text += extensions[words.Below(std::size(extensions))];
        text += '\t';
        text += date;
        text += '\n';
    }
    // The same cut as in MakeProse, so the last line is usually incomplete.
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

// One named method as a pair of functions; an empty result from compress signals failure.
struct Codec {
    const char* name;
    std::function<Bytes(const Bytes&)> compress;
    std::function<bool(const Bytes&, Bytes&)> decompress;  // target already sized
};

Bytes ZlibCompress(const Bytes& plain)
{
    // compressBound is zlib's largest possible output for this input, so one compress2 call has
    // room; the vector is then shrunk to the real length.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes packed(size);
    if (compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9) != Z_OK)
        return {};
    packed.resize(size);
    return packed;
}

bool ZlibDecompress(const Bytes& packed, Bytes& plain)
{
    // Success needs Z_OK and an output of exactly the expected length; a shorter result counts as
    // failure.
    uLongf size = static_cast<uLongf>(plain.size());
    return uncompress(plain.data(), &size, packed.data(), static_cast<uLong>(packed.size())) == Z_OK &&
           size == plain.size();
}

// Both lambdas capture level by value, so each Codec keeps its own level after this function
// returns.
Codec PpmdCodec(const char* name, int level)
{
    return Codec{name, [level](const Bytes& plain) { return PpmdCompressBlocks(plain.data(), plain.size(), level); },
                 [level](const Bytes& packed, Bytes& plain) {
                     return PpmdDecompressBlocks(packed.data(), packed.size(), plain.data(), plain.size(), level);
                 }};
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// For an even count this takes the upper middle value: with 4 samples, the third smallest.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// False when a result does not decode back to the input.
bool Measure(const char* corpusName, const Bytes& plain, const Codec& codec, int runs)
{
    std::vector<double> packTimes, unpackTimes;
    Bytes packed;
    bool ok = true;
    // Each run compresses and then decompresses; only the last run's packed size is printed, but
    // one failing run makes ok false.
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        packed = codec.compress(plain);
        packTimes.push_back(Seconds(start));
        // The output is sized to the exact plain length, as both decompress functions expect.
        Bytes unpacked(plain.size());
        start = std::chrono::steady_clock::now();
        const bool decoded = codec.decompress(packed, unpacked);
        unpackTimes.push_back(Seconds(start));
        ok = ok && !packed.empty() && decoded && unpacked == plain;
    }
    // Speeds use 10^6 bytes per MB, while part sizes are set in MiB: a 3 MiB part counts as
    // 3.145728 MB.
    const double megabytes = static_cast<double>(plain.size()) / 1e6;
    std::printf("%-10s %-10s %9zu %9zu %7.3f %8.2f %9.2f %s\n", corpusName, codec.name, plain.size(), packed.size(),
                static_cast<double>(plain.size()) / static_cast<double>(std::max<std::size_t>(packed.size(), 1)),
                megabytes / Median(packTimes), megabytes / Median(unpackTimes), ok ? "" : "ROUND TRIP FAILED");
    // Flushes so each row appears as soon as it is measured, even when stdout is not a terminal.
    std::fflush(stdout);
    return ok;
}

} // namespace

// An unknown argument, or --mb or --runs without a value, prints the usage and exits with 2.
int main(int argc, char** argv)
{
    double megabytesPerPart = 3;
    int runs = 3;
    bool quick = false;
    bool runsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            megabytesPerPart = 0.5;
            quick = true;
        } else if (arg == "--mb" && i + 1 < argc) {
            megabytesPerPart = std::max(0.01, std::atof(argv[++i]));
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
            runsGiven = true;
        } else {
            std::fprintf(stderr, "usage: %s [--quick] [--mb MB-per-corpus-part] [--runs N]\n", argv[0]);
            return 2;
        }
    }
    // A quick look: one run, and the two parts alone.
    if (quick && !runsGiven)
        runs = 1;
    // Parts are sized in MiB: the default 3 gives 3145728 bytes each, and --quick gives 524288.
    const std::size_t partSize = static_cast<std::size_t>(megabytesPerPart * 1024 * 1024);
    const Bytes prose = MakeProse(partSize);
    const Bytes lines = MakeCatalogueLines(partSize);
    // The third corpus is the two parts back to back.
    Bytes both = prose;
    both.insert(both.end(), lines.begin(), lines.end());

    // These parameters only describe the levels in the header line; >> 20 and >> 10 turn bytes
    // into MiB and KiB.
    PpmdLevelParameters level2{}, level3{};
    PpmdParametersOfLevel(2, level2);
    PpmdParametersOfLevel(3, level3);
    std::printf("corpus: prose and catalogue lines, %.2f MiB each; median of %d runs; MB/s of plain data.\n"
                "ppmd-2: order %d, %u MiB model, %zu KiB blocks; ppmd-3: order %d, %u MiB model, %zu KiB blocks.\n\n",
                megabytesPerPart, runs, level2.ModelOrder, level2.ModelMemory >> 20, level2.BlockSize >> 10,
                level3.ModelOrder, level3.ModelMemory >> 20, level3.BlockSize >> 10);
    std::printf("%-10s %-10s %9s %9s %7s %8s %9s\n", "corpus", "method", "plain", "packed", "ratio", "pack MB/s",
                "unpack MB/s");

    const Codec codecs[] = {Codec{"zlib-9", ZlibCompress, ZlibDecompress}, PpmdCodec("ppmd-2", 2),
                            PpmdCodec("ppmd-3", 3)};
    // The combined corpus is recognised below by its address.
    const std::pair<const char*, const Bytes*> corpora[] = {{"prose", &prose}, {"catalogue", &lines}, {"both", &both}};
    bool ok = true;
    for (const auto& [name, data] : corpora) {
        // With --quick only the two parts are measured, not the combined corpus.
        if (quick && data == &both)
            continue;
        for (const Codec& codec : codecs)
            ok = Measure(name, *data, codec, runs) && ok;
    }
    return ok ? 0 : 1;
}
