#include "engine/platform/render/BatchQueue.h"

#include <algorithm>
#include <cstring>

using KEL::KS_VERTEX;

void KCBatchBounds::Add(const KCBatchBounds& o) {
    if (!bounded || !o.bounded) {
        *this = KCBatchBounds();
        return;
    }
    left = std::min(left, o.left);
    right = std::max(right, o.right);
    top = std::min(top, o.top);
    bottom = std::max(bottom, o.bottom);
}

int KCBatchQueue::Open(uint32_t state, KCTexture* texture, bool indexed) {
    KCQueuedBatch& b = At(m_count);
    b.state = state;
    b.texture = texture;
    b.indexed = indexed;
    b.vertexCount = b.indexCount = 0;
    b.bounds = KCBatchBounds();
    return m_count++;
}

namespace {
template <class T>
T* Room(std::vector<T>& store, int used, int more) {
    const size_t need = static_cast<size_t>(used) + static_cast<size_t>(more);
    if (store.size() < need) store.resize(std::max(need, store.size() * 2));
    return store.data() + used;
}
}  // namespace

bool KCBatchQueue::Append(int batch, const KS_VERTEX* vertices, int vertexCount, const uint16_t* indices,
                          int indexCount, const KCBatchBounds& bounds) {
    KCQueuedBatch& b = At(batch);
    if (indexCount > 0) {
        // Written behind the batch first; the counts move only once every
        // index is known to lie inside the draw's own vertices.
        uint16_t* out = Room(b.indices, b.indexCount, indexCount);
        const uint16_t base = static_cast<uint16_t>(b.vertexCount);
        uint16_t largest = 0;
        for (int i = 0; i < indexCount; ++i) {
            largest = std::max(largest, indices[i]);
            out[i] = static_cast<uint16_t>(indices[i] + base);
        }
        if (largest >= vertexCount) return false;
    }
    // Staged behind this batch: already in place. Staged behind another
    // slot's vertices, perhaps this slot's own before it was emptied: moved.
    if (vertices != b.vertices.data() + b.vertexCount)
        std::memmove(static_cast<void*>(Room(b.vertices, b.vertexCount, vertexCount)), vertices,
                     sizeof(KS_VERTEX) * static_cast<size_t>(vertexCount));
    if (b.vertexCount == 0)
        b.bounds = bounds;
    else
        b.bounds.Add(bounds);
    b.vertexCount += vertexCount;
    b.indexCount += indexCount;
    return true;
}

void KCBatchQueue::DropFront() {
    if (m_count == 0) return;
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

void KCBatchQueue::Grow(std::vector<KS_VERTEX>& store, size_t need) { store.resize(std::max(need, store.size() * 2)); }
