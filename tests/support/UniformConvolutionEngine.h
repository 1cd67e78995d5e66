#pragma once

#include "ConvolutionEngine.h"
#include "convolution/PartitionedConvolver.h"

// The shipped engine around the uniform reference convolver: what the shipped one must match.
using UniformConvolutionEngine = ConvolutionEngineWith<PartitionedConvolver>;
