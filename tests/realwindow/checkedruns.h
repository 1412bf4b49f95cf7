// Runs with method 1 (seeds 0 and 100, spread 7) and the history rows each must leave,
// newest first, written out here rather than worked out by the tool's own code.
//
// How the rows were checked: the estimates come from a separate re-implementation of
// the estimator written for this purpose (the scan of the candidates 1 to 100 with its
// 1e-7 tie rule, the 0.01 grid around a single minimum, the erfcc fit of the normal
// distribution, the -12000 log floor, outputs entering the list rounded half away from
// zero), the limits from the method-1 CI bound table entries, typed in by hand, and the
// rule x (1 - lre 0.0007), x (1 + hre 0.0007), and each field as the history shows it
// (the value's shortest decimal text rounded half away from zero; no value here lies on
// a half). The first six answers of the long run are those of the estimator's
// worked example, whose estimates (67.0, 51.74, 44.28, 47.81, 45.68, 44.28) and first
// limits (86.13 and 89.81 for 67.0 at answer 1) the rows repeat.
#pragma once

namespace checkedruns {

struct Run {
    const char* answers; // 'y' a success, 'n' a failure, in the order given
    const char* rows;    // the history, newest row first, every row ended by CR
};

// The operator's run: a subject whose threshold shows as about 55 on the big number.
inline constexpr Run kOperatorRun{"nyynyyyynnynyyynynyynnyn", "24  042.24  0.0   040.71  044.05\r"
                                                              "23  042.46  1.0   040.50  043.92\r"
                                                              "22  042.27  0.0   040.67  044.19\r"
                                                              "21  042.05  0.0   040.43  044.05\r"
                                                              "20  042.30  1.0   040.17  043.87\r"
                                                              "19  042.52  1.0   040.35  044.19\r"
                                                              "18  042.28  0.0   040.49  044.49\r"
                                                              "17  042.53  1.0   040.17  044.31\r"
                                                              "16  042.25  0.0   040.34  044.65\r"
                                                              "15  042.55  1.0   039.99  044.45\r"
                                                              "14  042.91  1.0   040.14  044.87\r"
                                                              "13  043.37  1.0   040.33  045.34\r"
                                                              "12  042.89  0.0   040.62  046.01\r"
                                                              "11  043.49  1.0   040.03  045.65\r"
                                                              "10  042.85  0.0   040.36  046.46\r"
                                                              "09  042.14  0.0   039.47  046.02\r"
                                                              "08  043.07  1.0   038.45  045.41\r"
                                                              "07  044.28  1.0   039.17  046.85\r"
                                                              "06  045.68  1.0   039.53  048.63\r"
                                                              "05  047.81  1.0   040.22  051.59\r"
                                                              "04  044.28  0.0   041.79  053.08\r"
                                                              "03  051.74  1.0   039.62  050.34\r"
                                                              "02  067.00  1.0   052.54  054.15\r"
                                                              "01  037.00  0.0   086.13  089.81\r"};

// A success then a failure: 14.0 after the success, then the flat minimum 25.5.
inline constexpr Run kSuccessThenFailure{"yn", "02  014.00  0.0   025.89  026.69\r"
                                               "01  037.00  1.0   018.00  018.77\r"};

inline constexpr Run kRuns[] = {kOperatorRun, kSuccessThenFailure};

} // namespace checkedruns
