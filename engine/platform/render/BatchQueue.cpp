/*
 * Opens, drops and totals the queued batches; dropping only moves the ring's start and count, so a
 * slot's storage serves its next batch.
 */
#include "engine/platform/render/BatchQueue.h"

int KCBatchQueue::Open(uint32_t state, KCTexture* texture, bool indexed) {
    // With all eight slots open this wraps onto the oldest batch and would overwrite it, so one
    // must be free.
    KCQueuedBatch& b = At(m_count);
    b.state = state;
    b.texture = texture;
    b.indexed = indexed;
    b.vertexCount = b.indexCount = 0;
    b.bounds = KCBatchBounds();
    return m_count++;
}

void KCBatchQueue::DropFront() {
    if (m_count == 0) return;
    // Slot 7 is followed by slot 0.
    m_first = (m_first + 1) & (kOpenBatches - 1);
    --m_count;
}

void KCBatchQueue::Clear() { m_first = m_count = 0; }

bool KCBatchQueue::Uses(const KCTexture* texture) const {
    for (int i = 0; i < m_count; ++i)
        if (At(i).texture == texture && At(i).vertexCount > 0) return true;
    return false;
}

int KCBatchQueue::Vertices() const {
    int n = 0;
    for (int i = 0; i < m_count; ++i) n += At(i).vertexCount;
    return n;
}

int KCBatchQueue::Indices() const {
    int n = 0;
    for (int i = 0; i < m_count; ++i) n += At(i).indexCount;
    return n;
}

