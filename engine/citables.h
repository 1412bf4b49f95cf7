// The eight constant CI bound tables (one lower and one upper per estimation method,
// indexed by the answer count) and the confidence-limit rule.
#pragma once

#include <array>

struct CiTables {
    using Table = std::array<double, 501>; // indices 0..500; values at 1..50, 0.0 elsewhere

    Table lre1{}, hre1{}, lre2{}, hre2{}, lre3{}, hre3{}, lre4{}, hre4{};

    // Stores the 400 values, table by table (lre1, hre1, lre2, ... hre4), n = 1..50.
    void fill();

    // The lower / upper table of estimation method 1..4.
    const Table& lower(int method) const;
    const Table& upper(int method) const;
    // Element n of a table, 0.0 for n outside 0..500.
    static double at(const Table& t, int n);
};

// x * (1 - L * 0.0007): the product L * 0.0007 first, then 1 minus it, then x times.
double lowerLimit(double x, double L);
// x * (1 + H * 0.0007), in the same order.
double upperLimit(double x, double H);
