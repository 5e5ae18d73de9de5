#pragma once
// What the tag benchmarks share: their command line ([FILES_PER_FORMAT] [FOLDER]) and the best
// of three timed passes.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>

// FILES_PER_FORMAT (DefaultCount when not given) and the folder the files go to: FOLDER, made
// when missing, or a temporary folder that goes with this object.
class TTagBenchArgs
{
public:
    TTagBenchArgs(int argc, char **argv, int DefaultCount)
        : Count(argc > 1 ? std::atoi(argv[1]) : DefaultCount),
          Dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : FTemporary.path())
    {
        QDir().mkpath(Dir);
    }

private:
    QTemporaryDir FTemporary; // made before Dir reads its path

public:
    const int Count;
    const QString Dir;
};

// The fastest of three runs of Pass: its seconds and what that run returned.
template <class Value>
struct TBestPass
{
    double Seconds = 1e9;
    Value Result{};
};

template <class Pass>
auto BestOfThree(Pass pass)
{
    TBestPass<decltype(pass())> best;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        auto result = pass();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best.Seconds)
            best = {s, result};
    }
    return best;
}
