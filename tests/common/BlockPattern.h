#pragma once

#include <algorithm>
#include <vector>

namespace quarbell::test
{

// Block sizes that cycle through typical, odd and single-sample blocks and
// blocks longer than the stages take in one piece.
inline const std::vector<int>& blockPattern ()
{
    static const std::vector<int> sizes { 512, 37, 1, 256, 1000, 128, 9000, 64, 2048, 3, 480 };
    return sizes;
}

// Calls process (from, numSamples, blockIndex) over consecutive blocks of the pattern.
template <typename Process> void inBlocks (int total, Process&& process)
{
    const auto& sizes = blockPattern ();
    int block = 0;

    for (int done = 0; done < total; ++block)
    {
        const int n = std::min (sizes[(std::size_t) block % sizes.size ()], total - done);
        process (done, n, block);
        done += n;
    }
}

} // namespace quarbell::test
