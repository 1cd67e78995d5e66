#pragma once

// The convolver's block: the partition length of its IRs and the stretch of input each forward
// transform takes (real transforms of twice this, overlap-add), so that its output comes this less
// one sample behind the input. The plates' impulse responses are cut into partitions of this
// length (the bank's IrSlot, which checks that its partitions are these blocks).
constexpr int convolutionBlockSize = 512;
