#pragma once

// Möller's triangle-triangle overlap test (1997) with the intersection segment.
// Plane values within 1e-6 of zero count as on the plane.

/// 1 when triangles (V0, V1, V2) and (U0, U1, U2) intersect, else 0. Once the early
/// rejections pass, *coplanar is set to 1 for coplanar triangles (answered in 2D)
/// and 0 otherwise; isectpt1 and isectpt2 receive the intersection segment only
/// when the result is 1 and the triangles are not coplanar.
int tri_tri_intersect_with_isectline(const float V0[3], const float V1[3], const float V2[3],
    const float U0[3], const float U1[3], const float U2[3],
    int* coplanar, float isectpt1[3], float isectpt2[3]);

/// The interval of one triangle on the intersection line, from its vertices' projections
/// VV0..VV2 and plane values D0..D2 against the other plane; writes the interval ends
/// and the matching points on the two crossing edges. Returns 1, writing nothing, when
/// all three plane values are 0 (coplanar), else 0.
int compute_intervals_isectline(const float VERT0[3], const float VERT1[3], const float VERT2[3],
    float VV0, float VV1, float VV2, float D0, float D1, float D2, float D0D1, float D0D2,
    float* isect0, float* isect1, float isectpoint0[3], float isectpoint1[3]);
