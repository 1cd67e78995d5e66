// PFFFT compiled together with its staged form: this file is the PFFFT library. Its radix passes
// are internal to pffft.c, so the stages are written in the same translation unit.
#include <pffft.c>

#include "StagedTransform.h"

#if !defined(PFFFT_SIMD_DISABLE)

int stagedTransformStageCount(const PFFFT_Setup* setup)
{
    return setup->ifac[1] + 1;
}

// One radix pass of factor ip, forward (as rfftf1_ps runs it) or backward (as rfftb1_ps does),
// with its twiddles from wa.
static void radixPass(int forward, int ip, int ido, int l1, const v4sf* in, v4sf* out, const float* wa)
{
    switch (ip)
    {
    case 5:
        (forward ? radf5_ps : radb5_ps)(ido, l1, in, out, wa, wa + ido, wa + 2 * ido, wa + 3 * ido);
        break;
    case 4:
        (forward ? radf4_ps : radb4_ps)(ido, l1, in, out, wa, wa + ido, wa + 2 * ido);
        break;
    case 3:
        (forward ? radf3_ps : radb3_ps)(ido, l1, in, out, wa, wa + ido);
        break;
    default:
        (forward ? radf2_ps : radb2_ps)(ido, l1, in, out, wa);
        break;
    }
}

// Pass `pass` (1 .. nf) of the forward real transform: the factors are taken from the last, and
// the twiddles from the end of the table down.
static void forwardPass(PFFFT_Setup* setup, int pass, const v4sf* in, v4sf* out)
{
    const int n = setup->Ncvec * 2;
    const int nf = setup->ifac[1];
    int l2 = n, iw = n - 1;
    for (int k1 = 1; k1 <= pass; ++k1)
    {
        const int ip = setup->ifac[nf - k1 + 2];
        const int l1 = l2 / ip;
        const int ido = n / l2;
        iw -= (ip - 1) * ido;
        if (k1 == pass)
            radixPass(1, ip, ido, l1, in, out, &setup->twiddle[iw]);
        l2 = l1;
    }
}

// Pass `pass` (1 .. nf) of the backward real transform: the factors from the first, the twiddles
// from the start of the table up.
static void backwardPass(PFFFT_Setup* setup, int pass, const v4sf* in, v4sf* out)
{
    const int n = setup->Ncvec * 2;
    int l1 = 1, iw = 0;
    for (int k1 = 1; k1 <= pass; ++k1)
    {
        const int ip = setup->ifac[k1 + 1];
        const int l2 = ip * l1;
        const int ido = n / l2;
        if (k1 == pass)
            radixPass(0, ip, ido, l1, in, out, &setup->twiddle[iw]);
        l1 = l2;
        iw += (ip - 1) * ido;
    }
}

static void copyVectors(const v4sf* from, v4sf* to, int count)
{
    for (int k = 0; k < count; ++k)
        to[k] = from[k];
}

// The work alternates between the two buffers: stage s reads the one that stage s - 1 wrote.
// Forward: passes 1 .. nf (stage s = pass s - 1), the first reading the data; then the finishing
// step, and a copy back if the result is in the scratch. Backward: the preparing step from the data
// into the scratch, then passes 1 .. nf (stage s = pass s), and a copy back if needed.
void runTransformStage(PFFFT_Setup* setup, float* data, float* scratch, int stage,
                       pffft_direction_t direction)
{
    v4sf* buffers[2] = {(v4sf*)data, (v4sf*)scratch};
    const int nf = setup->ifac[1];
    const int Ncvec = setup->Ncvec;
    if (direction == PFFFT_FORWARD)
    {
        if (stage < nf)
        {
            forwardPass(setup, stage + 1, buffers[stage & 1], buffers[(stage + 1) & 1]);
            return;
        }
        pffft_real_finalize(Ncvec, buffers[nf & 1], buffers[(nf + 1) & 1], (v4sf*)setup->e);
        if (((nf + 1) & 1) == 1)
            copyVectors(buffers[1], buffers[0], 2 * Ncvec);
        return;
    }
    if (stage == 0)
    {
        pffft_real_preprocess(Ncvec, buffers[0], buffers[1], (v4sf*)setup->e);
        return;
    }
    backwardPass(setup, stage, buffers[stage & 1], buffers[(stage + 1) & 1]);
    if (stage == nf && ((nf + 1) & 1) == 1)
        copyVectors(buffers[1], buffers[0], 2 * Ncvec);
}

#else

int stagedTransformStageCount(const PFFFT_Setup* setup)
{
    (void)setup;
    return 1;
}

void runTransformStage(PFFFT_Setup* setup, float* data, float* scratch, int stage,
                       pffft_direction_t direction)
{
    if (stage == 0)
        pffft_transform(setup, data, data, scratch, direction);
}

#endif
