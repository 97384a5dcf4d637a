// Whole command-line runs on generated sheets, each against a one-pass byte filter over the same
// sheet (LC_ALL=C tr ';' '|'), timed in the same run. Counters:
//   vs_filter  the run's time over the filter's (fastest of the iterations of each)
//   vs_synced  the same over the filter followed by a flush of its output to the disk, which
//              the run does for each file it saves (so a power cut cannot leave half a file)
//   out_MB     what the run wrote
//   rss_ratio  the run's peak resident memory over the sheet's size; rss_MB, input_MB, and
//              floor_MB, the peak of a run that reads no sheet
// Each side runs through bench/probe/spawn_probe, which times it and reads its own peak memory.
// Each replaces what it wrote in the iteration before, as a second run of a build does: the run its
// files, a rival its output, emptied within its time as a shell's "> out" is.
// BM_MawkLevies times an equivalent mawk script against the levies run (mawk_ratio: mawk's time
// over the run's) and checks that both write the same bytes.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A sheet: fixed first lines, then data rows cycled from templates in which "#" is the row
// number, "@" the row number / 8 (runs of eight rows share it) and "%" the row number modulo a
// tenth of the rows (rows of a group far apart).
struct SheetKind {
    const char* generator;
    std::vector<std::string> head;
    std::vector<std::string> rows;
    std::vector<std::string> set;   // --set values
    const char* example = nullptr;  // a fixed-layout sheet: its lines first, then filler
    int factions = 0;               // spheres of influence: value columns of a row
};

const std::vector<SheetKind>& Kinds() {
    static const std::vector<SheetKind> kinds = {
        {"convert",
         {"UID;Name;Class;Alias;Cost;Speed;Attack;Defense;Notes"},
         {"1#;Unit #;Infantry;unit_#;120;3;6;7;core unit", "2#;Horse #;Cavalry;horse_#;180;6;8;4;NULL"},
         {"ckOnlyAlias=1"}},
        {"regions",
         {"UID;Region;Transport;CivLevel;Area;Terrain;Faction1;Control1;Insurgent;Faction2;Control2;CityName;"
          "CityLevel;PortLevel;VP;BlockState;Supply;Ammo;Power;Money;WSU;Conscript;FortName;FortLevel;CityStyle"},
         {"#;rgRegion#;3;4;arArea@;Plains;facF@;100;95;NULL;0;City#;5;0;10;0;2;1;0;3;0;1;NULL;0;1",
          "#;rgRegion#;2;3;arArea@;Hills;facF@;80;70;facAUS;20;City#;3;0;3;1;0;0;0;0;0;0;Citadel#;2;1",
          "#;rgRegion#;1;2;arArea@;Mountains;facF@;100;85;NULL;0;Village#;-1;0;1;0;0;0;0;0;0;0;NULL;0;0"},
         {}},
        {"regions-adv",
         {"UID;Region;Transport;Development;Area;Terrain;CityName;CityLevel;PortLevel;FortName;FortLevel;"
          "RegionStyle;BlockState;VP;DeJure;Climate;PopTotal;Militancy;Content;Aristos;Upper;Middle;Workers;"
          "Peasants;Serviles;Literacy;Wealth;Education;Religion;Ethnics;Faction1;Loyalty1;Control1;Colonial1;"
          "ColStatus1;Faction2;Loyalty2;Control2;Colonial2;ColStatus2;Faction3;Loyalty3;Control3;Colonial3;Notes;"
          "Cereals;Fish;Rice;Cattle;Wood;Iron;Wool;Cotton;Fruits;Tea;Coffee;TropFruits;Sugar;Tobacco;Silk;Dyes;"
          "Opium;Coal;Minerals;Rubber;Nitrates;Oil;Gold;Gems;KnownRes;Explored"},
         {"#;rgRegion#;3;4;arArea@;Plains;City#;5;0;Fort#;3;2;0;10;facF@;Temperate;1200000;10;65;3;6;15;22;52;2;20;"
          "3;18;relOrthodox|95|relOther|5;ethRussian|92|ethTatar|8;facF@;95;100;0;NULL;NULL;0;0;0;NULL;NULL;0;0;0;-;"
          "2;0;0;0;3;1;0;0;0;0;0;0;0;0;0;0;0;1;0;0;0;0;0;0;1;1",
          "#;rgRegion#;2;3;arArea@;Plains;City#;3;1;NULL;0;1;0;4;facF@;Temperate;650000;25;45;2;4;10;14;68;2;0;0;9;"
          "relOrthodox|90|relJewish|10;ethUkrainian|80|ethRussian|12|ethJewish|8;facF@;70;85;0;NULL;facPOL;25;15;0;"
          "NULL;NULL;0;0;0;-;4;0;0;2;1;0;0;0;0;0;0;0;2;0;0;0;0;0;0;0;0;0;0;0;1;1",
          "#;rgRegion#;2;2;arArea@;Hills;City#;2;0;Fort#;2;1;0;3;facAUS;Temperate;480000;140;30;3;3;8;10;74;2;0;0;6;"
          "relCatholic|60|relOrthodox|30|relJewish|10;ethPolish|50|ethUkrainian|40|ethJewish|10;facF@;55;70;0;NULL;"
          "facPOL;35;20;0;1;facRUS;10;10;0;-;2|3;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1|1;0|1;0;0;0|2;0;0;-1;1"},
         {"cbExplo=1"}},
        {"scenario",
         {"NationTag;Name;Alias;Param0;Arrival;Removal;Fixed;RegionUID;Entrenched;InFort",
          "Tag;Text;Keyword or type;Value / count;Arrival / level;Removal / flavour;Fixed / SU flavour;Region;"
          "Entrenched;In fort"},
         {"NULL;Verdun 1916;SCENDISPNAME;NULL;NULL;NULL;NULL;NULL;NULL;NULL",
          "FRA;NULL;CREATEFACTION;FRA;NULL;NULL;NULL;NULL;NULL;NULL",
          "FRA;Armee #;GROUP;LAND;NULL;NULL;NULL;RGN_Verdun#;2;1",
          "FRA;NULL;uni_Inf_Fr;4;2;Poilus;NULL;RGN_Verdun#;NULL;NULL",
          "FRA;Petain;MAKEGHQ|ldr_Petain;1;3;NULL;NULL;RGN_Verdun#;NULL;NULL",
          "FRA;Fort #;FORT;4;NULL;NULL;NULL;RGN_Douaumont#;NULL;NULL",
          "FRA;NULL;STRUCTURE_Trench;2;NULL;NULL;NULL;RGN_Douaumont#;NULL;NULL", "// German side",
          "GER;Armee #;GROUP;LAND;OFF;NULL;NULL;RGN_Spincourt#;NULL;NULL",
          "GER;NULL;STARTUNIT|CrownPrince|ldr_Wilhelm;1;3;NULL;NULL;RGN_Spincourt#;NULL;NULL",
          "GER;Operation #;STARTEVENT;1;FULL;NULL;NULL;RGN_Douaumont#;NULL;NULL",
          "NULL;NULL;CONDITIONS;NULL;NULL;NULL;NULL;NULL;NULL;NULL",
          "NULL;NULL;EVALRGNOWNED;RGN_Douaumont#|GER;NULL;NULL;NULL;NULL;NULL;NULL",
          "NULL;NULL;ACTIONS;NULL;NULL;NULL;NULL;NULL;NULL;NULL",
          "NULL;Douaumont falls;POPUPTEXT;Evt#;NULL;NULL;NULL;NULL;NULL;NULL",
          "NULL;NULL;ENDEVENT;NULL;NULL;NULL;NULL;NULL;NULL;NULL",
          "NULL;NULL;MapTweak;12|14;NULL;NULL;NULL;NULL;NULL;NULL"},
         {}},
        {"areas",
         {"UID;Region;Owner;Climate;Area;Theater"},
         {"#;Region#;FRA;Temperate;Area%;Theater@"},
         {"rgAreaType=1"}},
        {"area-infos",
         {"UID;Area;Color;AreaType;OutLine;MdOutLine;TradeZonePos;SmOutLine;SquarePos;MaritimeZone"},
         {"#;Area#;0|0|255;1;NULL;NULL;NULL;NULL;NULL;NULL",
          "#;Area#;255|255|0;1;NULL;Area#_med.png;120|80;Area#_sml.png;12|8;Zone@",
          "#;Sea#;0|128|255;2;Sea#_out.png;NULL;NULL;NULL;NULL;Ocean@"},
         {}},
        {"colonial-areas",
         {"UID;RegionName;AreaName;IsCapital"},
         {"#;Capital#;Colony@;1", "#;Town#;Colony@;0", "#;Port#;Colony@;0", "#;Fort#;NULL;1"},
         {}},
        {"terrain", {}, {"Filler;#"}, {}, "examples/terrain/Terrains_Forest_KTR.csv"},
        {"weather", {}, {"Filler;#"}, {}, "examples/weather/Weather_Europe_ZIFO.csv"},
        {"weather2", {}, {"Filler;#"}, {}, "examples/weather/Weather_Americas_KTR.csv"},
        {"levies",
         {"Nation;Unit;Max Nb;Dismiss %;Notes"},
         {"FAC@;Unit_Line_Infantry_#;6;20;line troops", "FAC@;Unit_Chasseurs_#;3;25;light cavalry",
          "FAC@;Unit_Garde_#;0;0;never raised", "FAC@;Unit_Landwehr_#;8;50;militia"},
         {}},
        {"soi", {}, {}, {}, nullptr, 300},
        {"revolts",
         {"Faction Tag;MaxHits;RegenAmount;MaxRegen;LosePerc;WinPerc;City;Country;Force pool;Regions"},
         {"FAC#;12;2;6;30;60;1;0;FAC#_Insurgents|4|FAC#_Chouans|2;$Region#|3|$Region@|2",
          "FAC#;8;1;4;25;50;0;1;FAC#_Freikorps|3;NULL"},
         {}},
        {"code-strings", {}, {"strMenuEntry#;Text of the entry #", "strTitle#;Title #", "// Section #;", ";"}, {}},
    };
    return kinds;
}

std::string Fill(const std::string& pattern, long row, long spread) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (const char c : pattern) {
        if (c == '#') out += std::to_string(row);
        else if (c == '@') out += std::to_string(row / 8);
        else if (c == '%') out += std::to_string(row % spread);
        else out += c;
    }
    return out;
}

// Writes the sheet of `rows` rows (spheres of influence: rows / factions rows) and returns its size.
uintmax_t WriteSheet(const SheetKind& k, long rows, const fs::path& to) {
    std::ofstream out(to, std::ios::binary);
    std::string buf;
    const auto flush = [&](bool always) {
        if (always || buf.size() > (1 << 20)) {
            out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
            buf.clear();
        }
    };
    if (k.example) {
        std::ifstream in(fs::path(ROWSMITH_SOURCE_DIR) / k.example, std::ios::binary);
        buf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (buf.empty()) throw std::runtime_error(std::string("missing ") + k.example);
    }
    for (const std::string& h : k.head) buf += h + "\r\n";
    if (k.factions) {
        buf += "Area";
        for (int j = 1; j <= k.factions; ++j) buf += ";F" + std::to_string(j);
        buf += ";Comments\r\n";
        for (long a = 0; a < rows / k.factions; ++a) {
            buf += "Area" + std::to_string(a);
            for (int j = 1; j <= k.factions; ++j) buf += ";" + std::to_string((a + j) % 100);
            buf += ";comment\r\n";
            flush(false);
        }
    } else {
        const long spread = std::max(1L, rows / 10);
        for (long i = 0; i < rows; ++i) {
            buf += Fill(k.rows[static_cast<size_t>(i) % k.rows.size()], i, spread) + "\r\n";
            flush(false);
        }
    }
    flush(true);
    out.close();
    if (!out) throw std::runtime_error("cannot write " + to.string());
    return fs::file_size(to);
}

struct Child {
    double seconds = 0;
    long maxRssKiB = 0;
    int status = 0;
};

// Runs argv with stdin and stdout from/to the given files (no input file: stdin as it is; no output
// file: /dev/null; stderr is kept for the child's messages), through the probe: timed from its start
// to its exit, peak memory the program's own.
Child Spawn(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
    int result[2];
    if (pipe(result) != 0) throw std::runtime_error("pipe failed");
    constexpr int kResultFd = 3;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!in.empty()) posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    // An output is opened by the probe, within the time: see spawn_probe.
    if (out.empty()) posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, result[0]);
    posix_spawn_file_actions_adddup2(&fa, result[1], kResultFd);
    if (result[1] != kResultFd) posix_spawn_file_actions_addclose(&fa, result[1]);
    std::vector<std::string> probe = {ROWSMITH_SPAWN_PROBE, std::to_string(kResultFd)};
    if (!out.empty()) probe.insert(probe.end(), {"--out", out});
    probe.insert(probe.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const std::string& a : probe) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(result[1]);
    if (err != 0) {
        close(result[0]);
        throw std::runtime_error("cannot start the probe for " + argv[0]);
    }
    std::string line;
    char buf[128];
    for (ssize_t n; (n = read(result[0], buf, sizeof buf)) > 0;) line.append(buf, static_cast<size_t>(n));
    close(result[0]);
    int probeStatus = 0;
    if (waitpid(pid, &probeStatus, 0) != pid) throw std::runtime_error("waitpid failed");
    Child c;
    if (!WIFEXITED(probeStatus) || WEXITSTATUS(probeStatus) != 0 ||
        std::sscanf(line.c_str(), "%lf %ld %d", &c.seconds, &c.maxRssKiB, &c.status) != 3)
        throw std::runtime_error("the probe could not run " + argv[0]);
    return c;
}

bool Succeeded(const Child& c) { return WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0; }

// A program the run is raced against, with its standard input and output.
struct Rival {
    std::vector<std::string> argv;
    std::string in, out;
};

// The fastest of each side over the iterations, the run timed for the benchmark itself, and
// the run's peak memory; false (the benchmark skipped) when any side failed.
struct Race {
    double run = 1e300;
    std::vector<double> rivals;
    long rssKiB = 0;
};
bool RaceEach(benchmark::State& state, const std::vector<std::string>& run, const std::vector<Rival>& rivals,
              Race& race) {
    race.rivals.assign(rivals.size(), 1e300);
    // Each side starts with nothing of the one before still on its way to the disk, which would
    // slow it down by as much as the disk is behind.
    const auto spawn = [](const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
        ::sync();
        return Spawn(argv, in, out);
    };
    for (auto _ : state) {
        for (size_t i = 0; i < rivals.size(); ++i) {
            const Child o = spawn(rivals[i].argv, rivals[i].in, rivals[i].out);
            if (!Succeeded(o)) {
                state.SkipWithError("a rival failed");
                return false;
            }
            race.rivals[i] = std::min(race.rivals[i], o.seconds);
        }
        const Child r = spawn(run, "", "");
        if (!Succeeded(r)) {
            state.SkipWithError("a run failed");
            return false;
        }
        state.SetIterationTime(r.seconds);
        race.run = std::min(race.run, r.seconds);
        race.rssKiB = std::max(race.rssKiB, r.maxRssKiB);
    }
    return true;
}

double MegabytesIn(const fs::path& dir) {
    double bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) bytes += static_cast<double>(e.file_size());
    return bytes / 1e6;
}

struct Scratch {
    fs::path dir;
    Scratch() {
        dir = fs::temp_directory_path() / ("rowsmith-whole-run-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "out");
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// ROWSMITH_BENCH_CLI runs another build of the command line (an earlier one, to compare).
std::string Cli() {
    const char* other = std::getenv("ROWSMITH_BENCH_CLI");
    return other && *other ? other : ROWSMITH_CLI;
}

std::vector<std::string> RunArgs(const SheetKind& k, const fs::path& sheet, const fs::path& out) {
    std::vector<std::string> a = {Cli(),      k.generator,  "--input",    sheet.string(),
                                  "--output", out.string(), "--codepage", "windows-1252"};
    for (const std::string& s : k.set) {
        a.push_back("--set");
        a.push_back(s);
    }
    return a;
}

// ROWSMITH_BENCH_SHEETS=DIR keeps each generated sheet there (DIR/<generator>-<rows>.csv), to
// profile a run on it afterwards.
fs::path SheetPath(const Scratch& scratch, const SheetKind& k, long rows) {
    const char* keep = std::getenv("ROWSMITH_BENCH_SHEETS");
    if (!keep || !*keep) return scratch.dir / "sheet.csv";
    fs::create_directories(keep);
    return fs::path(keep) / (std::string(k.generator) + "-" + std::to_string(rows) + ".csv");
}

void WholeRun(benchmark::State& state, const SheetKind& k) {
    const Scratch scratch;
    const fs::path sheet = SheetPath(scratch, k, static_cast<long>(state.range(0)));
    const auto size = static_cast<double>(WriteSheet(k, static_cast<long>(state.range(0)), sheet));
    const std::vector<std::string> run = RunArgs(k, sheet, scratch.dir / "out");
    const std::string filtered = (scratch.dir / "filtered").string();
    const std::vector<Rival> filters = {
        {{"env", "LC_ALL=C", "tr", ";", "|"}, sheet.string(), filtered},
        {{"sh", "-c", "LC_ALL=C tr ';' '|' && exec sync -d \"$0\"", filtered}, sheet.string(), filtered}};
    Race race;
    if (!RaceEach(state, run, filters, race)) return;
    state.counters["vs_filter"] = race.run / race.rivals[0];
    state.counters["vs_synced"] = race.run / race.rivals[1];
    state.counters["out_MB"] = MegabytesIn(scratch.dir / "out");
    state.counters["rss_ratio"] = static_cast<double>(race.rssKiB) * 1024.0 / size;
    state.counters["rss_MB"] = static_cast<double>(race.rssKiB) * 1024.0 / 1e6;
    state.counters["input_MB"] = size / 1e6;
    // What any run of the program takes before it reads a sheet (its code and libraries).
    state.counters["floor_MB"] = static_cast<double>(Spawn({Cli(), "--list"}, "", "").maxRssKiB) * 1024.0 / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// What "Make Script" of "Raise/Dismiss" writes, with the program's field rule: a run of ";" is
// one separator, leading ones are none.
constexpr const char* kMawkLevies = R"(BEGIN { FS = ";+"; RS = "\r\n"; ORS = "\r\n" }
/^;/ { sub(/^;+/, "") }
NR == 1 { next }
$1 == "NULL" { exit }
$3 == "0" && $4 == "0" { next }
$1 != cu { cu = $1; print ""; print "SelectFaction = " cu }
{ print "AutoRaise = $" $2 "|" $3 "|" $4 })";

// Compared piece by piece, so the benchmark itself stays small.
bool SameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 16), q(1 << 16);
    while (x && y) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
    }
    return !x && !y;
}

void BM_MawkLevies(benchmark::State& state) {
    const SheetKind& k = *std::find_if(Kinds().begin(), Kinds().end(),
                                       [](const SheetKind& s) { return std::string(s.generator) == "levies"; });
    const Scratch scratch;
    const fs::path sheet = scratch.dir / "sheet.csv";
    WriteSheet(k, static_cast<long>(state.range(0)), sheet);
    const std::vector<std::string> run = RunArgs(k, sheet, scratch.dir / "out");
    const std::vector<std::string> mawk = {"mawk", kMawkLevies, sheet.string()};
    const fs::path mawked = scratch.dir / "mawk.inc";
    Race race;
    if (!RaceEach(state, run, {{mawk, "", mawked.string()}}, race)) return;  // mawk may be missing
    state.counters["mawk_ratio"] = race.rivals[0] / race.run;
    state.counters["same_output"] = SameBytes(mawked, scratch.dir / "out" / "Levies.inc") ? 1 : 0;
}
BENCHMARK(BM_MawkLevies)->Arg(1'000'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

const bool registered = [] {
    for (const SheetKind& k : Kinds())
        for (const long rows : {100'000L, 1'000'000L})
            benchmark::RegisterBenchmark((std::string("BM_WholeRun/") + k.generator).c_str(), WholeRun, k)
                ->Arg(rows)
                ->Iterations(rows > 100'000 ? 3 : 5)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
