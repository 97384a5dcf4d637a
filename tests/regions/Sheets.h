#pragma once
// Region sheets for the tests: rows built from named cells over sensible defaults.
#include "support/TestSupport.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace rs::test::regions {

using Lines = std::vector<std::string>;
using Cells = std::map<std::string, std::string>;

inline Lines Join(std::initializer_list<Lines> parts) {
    Lines out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// What BasicRow() writes after its region is selected, and as the first row of a file.
inline const Lines kBasicBody = {"BlockState = 0", "SetControl = 100", "SetLoyalty = 80", "CivLevel = 3",
                                 "Transport = 2"};
inline const Lines kPlain = Join({{"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis"}, kBasicBody});

inline std::string JoinCells(const std::vector<std::string>& cells) {
    std::string row;
    for (size_t i = 0; i < cells.size(); ++i) row += (i ? ";" : "") + cells[i];
    return row;
}

// Header line, then the rows, as a windows-1252 file.
inline std::string SheetFile(const Lines& rows) {
    std::string text = "UID;Region;...\r\n";
    for (const auto& r : rows) text += r + "\r\n";
    return Ansi(text);
}

// Basic layout at the page's default columns.
enum BasicCol {
    kUID = 1,
    kRegion,
    kTransport,
    kCivLevel,
    kFaction1 = 7,
    kControl1,
    kInsurgent,
    kFaction2,
    kControl2,
    kCityName,
    kCityLevel,
    kPortLevel,
    kVP,
    kBlockState,
    kSupply,
    kAmmo,
    kPower,
    kMoney,
    kWSU,
    kConscript,
    kFortName,
    kFortLevel,
    kCityStyle
};

// One faction in one region and nothing else, unless overridden.
inline std::string BasicRow(const std::map<int, std::string>& set = {}) {
    std::vector<std::string> cells = {"1",    "rgParis", "2",     "3", "x",    "x", "facFRA", "100", "80",
                                      "NULL", "0",       "Paris", "0", "0",    "0", "0",      "0",   "0",
                                      "0",    "0",       "0",     "0", "NULL", "0", "-1"};
    for (const auto& [col, text] : set) cells.at(static_cast<size_t>(col - 1)) = text;
    return JoinCells(cells);
}

// The advanced layout: each value's column, and its column when the five asset columns are in.
struct AdvColumn {
    const char* name;
    int col;  // 0: not in this layout
    int colX5;
    const char* value;  // default cell
};

inline const std::vector<AdvColumn>& AdvLayout() {
    static const std::vector<AdvColumn> layout = {
        {"Region", 2, 2, "rgKiev"},     {"Transport", 3, 3, "0"},     {"Development", 4, 4, "0"},
        {"CityName", 7, 7, "Kiev"},     {"CityLevel", 8, 8, "0"},     {"PortLevel", 9, 9, "0"},
        {"FortName", 10, 10, "NULL"},   {"FortLevel", 11, 11, "0"},   {"RegionStyle", 12, 12, "-1"},
        {"BlockState", 13, 13, "0"},    {"VP", 14, 14, "0"},          {"Supply", 0, 15, "0"},
        {"Ammo", 0, 16, "0"},           {"Money", 0, 17, "0"},        {"WSU", 0, 18, "0"},
        {"Conscripts", 0, 19, "0"},     {"DeJure", 15, 20, "NULL"},   {"PopTotal", 17, 22, "0"},
        {"Militancy", 18, 23, "0"},     {"Content", 19, 24, "0"},     {"Aristos", 20, 25, "0"},
        {"Upper", 21, 26, "0"},         {"Middle", 22, 27, "0"},      {"Workers", 23, 28, "0"},
        {"Peasants", 24, 29, "0"},      {"Serviles", 25, 30, "0"},    {"Education", 28, 33, "0"},
        {"Religion", 29, 34, "0"},      {"Ethnics", 30, 35, "0"},     {"Faction1", 31, 36, "facRUS"},
        {"Loyalty1", 32, 37, "90"},     {"Control1", 33, 38, "100"},  {"Colonial1", 34, 39, "0"},
        {"ColStatus1", 35, 40, "NULL"}, {"Faction2", 36, 41, "NULL"}, {"Loyalty2", 37, 42, "0"},
        {"Control2", 38, 43, "0"},      {"Colonial2", 39, 44, "0"},   {"ColStatus2", 40, 45, "NULL"},
        {"Faction3", 41, 46, "NULL"},   {"Loyalty3", 42, 47, "0"},    {"Control3", 43, 48, "0"},
        {"Colonial3", 44, 49, "0"},     {"Cereals", 46, 51, "0"},     {"Fish", 47, 52, "0"},
        {"Rice", 48, 53, "0"},          {"Cattle", 49, 54, "0"},      {"Wood", 50, 55, "0"},
        {"Iron", 51, 56, "0"},          {"Wool", 52, 57, "0"},        {"Cotton", 53, 58, "0"},
        {"Fruits", 54, 59, "0"},        {"Tea", 55, 60, "0"},         {"Coffee", 56, 61, "0"},
        {"TropFruits", 57, 62, "0"},    {"Sugar", 58, 63, "0"},       {"Tobacco", 59, 64, "0"},
        {"Silk", 60, 65, "0"},          {"Dyes", 61, 66, "0"},        {"Opium", 62, 67, "0"},
        {"Coal", 63, 68, "0"},          {"Minerals", 64, 69, "0"},    {"Rubber", 65, 70, "0"},
        {"Nitrates", 66, 71, "0"},      {"Oil", 67, 72, "0"},         {"Gold", 68, 73, "0"},
        {"Gems", 69, 74, "0"},          {"KnownRes", 70, 75, "NULL"}, {"Explored", 71, 76, "NULL"},
    };
    return layout;
}

// A row of the advanced layout. Columns that are never read hold "9", so a misread shows.
inline std::string AdvRow(const Cells& set = {}, bool x5 = false) {
    std::vector<std::string> cells(x5 ? 76 : 71, "9");
    cells[0] = "1001";
    for (const auto& c : AdvLayout()) {
        const int col = x5 ? c.colX5 : c.col;
        if (col) cells[static_cast<size_t>(col - 1)] = c.value;
    }
    for (const auto& [name, text] : set) {
        bool found = false;
        for (const auto& c : AdvLayout())
            if (name == c.name) {
                const int col = x5 ? c.colX5 : c.col;
                if (!col) throw std::invalid_argument(name + " is not in this layout");
                cells[static_cast<size_t>(col - 1)] = text;
                found = true;
            }
        if (!found) throw std::invalid_argument("no column " + name);
    }
    return JoinCells(cells);
}

}  // namespace rs::test::regions
