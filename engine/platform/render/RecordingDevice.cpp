/*
 * Simulates a render device in memory: setters store the current state, and each draw first checks
 * its counts against the capacities given to CreateBuffers, then adds to the totals. When draws
 * are kept, it also copies the vertices together with the texture pointer, world matrix and clip
 * in force, so later state changes leave earlier records alone. The fail switches and status
 * decide which calls report failure.
 */
#include "engine/platform/render/RecordingDevice.h"

#include <cstdlib>

using KEL::KS_MATRIX;
using KEL::KS_VECTOR3;

bool KCRecordingDevice::Create(void*, const KCPresentParams& p) {
    ++createCount;
    if (failCreate) return false;
    created = true;
    params = p;
    return true;
}

bool KCRecordingDevice::Reset(const KCPresentParams& p) {
    ++resetCount;
    // A lost device cannot be reset until it reports that it can be.
    if (failReset || status == KCDeviceStatus::Lost) return false;
    // Ends a simulated NotReset. Nothing in this class moves status out of Lost, so the test must
    // do that before a reset can succeed.
    status = KCDeviceStatus::Ok;
    params = p;
    return true;
}

bool KCRecordingDevice::CreateBuffers(int vertexCapacity, int indexCapacity, int pointCapacity) {
    // A refused call leaves the earlier capacities and the buffers flag as they were.
    if (failBuffers) return false;
    vertexCapacity_ = vertexCapacity;
    indexCapacity_ = indexCapacity;
    pointCapacity_ = pointCapacity;
    buffers = true;
    return true;
}

void KCRecordingDevice::SetTransform(KCTransformKind kind, const KS_MATRIX& matrix) {
    switch (kind) {
        case KCTransformKind::World: world = matrix; break;
        case KCTransformKind::View: view = matrix; break;
        case KCTransformKind::Projection: projection = matrix; break;
    }
}

void KCRecordingDevice::ReleaseTexture(KCTexture* t) {
    // Unbinds a released texture so that later draws cannot record its pointer. Draws already
    // recorded keep theirs, which is only good for comparing once the texture is gone.
    if (texture == t) texture = nullptr;
    if (keepDraws) releasedTextures.push_back(t);
}

bool KCRecordingDevice::BeginScene() {
    ++beginSceneCount;
    // Refused calls are counted too, and a second begin without an end fails.
    if (failBeginScene || inScene) return false;
    inScene = true;
    return true;
}

bool KCRecordingDevice::EndScene() {
    ++endSceneCount;
    if (!inScene) return false;
    inScene = false;
    return true;
}

bool KCRecordingDevice::Clear(uint32_t argb, float, uint32_t) {
    ++clearCount;
    lastClearColor = argb;
    return !failClear;
}

void KCRecordingDevice::Draw(KCPrimitive primitive, int primitiveCount, const KEL::KS_VERTEX* vertices,
                             int vertexCount, const uint16_t* indices, int indexCount, uint32_t stateWord) {
    // The renderer must never hand over more than the buffers hold, nor an
    // index outside the vertices; a test run stops right there if it does.
    if (!buffers || vertexCount > vertexCapacity_ || indexCount > indexCapacity_) std::abort();
    ++drawCount;
    primitiveTotal += primitiveCount;
    vertexTotal += vertexCount;
    // Counting only stops here, before the index check and the copies, whose cost grows with the
    // draw.
    if (!keepDraws) return;
    for (int i = 0; indices && i < indexCount; ++i)
        if (indices[i] >= vertexCount) std::abort();
    KCRecordedDraw d;
    d.primitive = primitive;
    d.primitiveCount = primitiveCount;
    d.stateWord = stateWord;
    d.texture = texture;
    d.world = world;
    d.vertices.assign(vertices, vertices + vertexCount);
    if (indices) d.indices.assign(indices, indices + indexCount);
    d.clipped = clipped;
    d.clip = clip;
    draws.push_back(std::move(d));
}

void KCRecordingDevice::DrawPoints(const KEL::KS_POINT_VERTEX* points, int count, uint32_t stateWord) {
    if (!buffers || count > pointCapacity_) std::abort();
    ++drawCount;
    primitiveTotal += count;
    // A point is one primitive and one vertex, so both totals grow by count.
    vertexTotal += count;
    if (!keepDraws) return;
    KCRecordedDraw d;
    d.points = true;
    d.primitive = KCPrimitive::Points;
    d.primitiveCount = count;
    d.stateWord = stateWord;
    d.texture = texture;
    d.world = world;
    d.pointVertices.assign(points, points + count);
    d.clipped = clipped;
    d.clip = clip;
    draws.push_back(std::move(d));
}

KS_VECTOR3 KCRecordingDevice::ToScreen(const KS_VECTOR3& p) const {
    KS_MATRIX wv, wvp;
    view.Multiply(wv, world);       // world x view
    projection.Multiply(wvp, wv);   // (world x view) x projection
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float out[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) out[c] += in[k] * wvp.m[k][c];
    // With w zero there is no perspective divide to make; a negative w is still mapped.
    if (out[3] == 0.0f) return KS_VECTOR3();
    const float nx = out[0] / out[3], ny = out[1] / out[3], nz = out[2] / out[3];
    // Maps -1..1 to pixels with y flipped: at 1024 x 768, (0, 0) gives (512, 384) and ny = 1 gives
    // row 0.
    return KS_VECTOR3((nx + 1.0f) * 0.5f * static_cast<float>(params.backBufferWidth),
                      (1.0f - ny) * 0.5f * static_cast<float>(params.backBufferHeight), nz);
}

void KCRecordingDevice::ClearRecords() {
    draws.clear();
    releasedTextures.clear();
    // The create, reset, scene, clear and present counts run on, as does the bound state.
    drawCount = primitiveTotal = vertexTotal = 0;
}
