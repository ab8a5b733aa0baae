#pragma once
// The batches the renderer has queued and not drawn yet. A draw joins the
// newest open batch with its state word, texture and indexing when no batch
// opened after that one overlaps it on the canvas. Where two draws share no
// pixel their order changes nothing on screen, so the same picture or font
// used by many widgets (tile backgrounds, one font's labels, button faces)
// becomes one device draw although other pictures are drawn in between.
//
// Overlap is judged on the rectangle of the transformed vertices in the plane
// z = 0, where every queued batch goes through the same camera: triangles
// off that plane, and lines and points (drawn wider than their vertices), are
// taken to cover everything, so nothing passes them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Values.h"

class KCTexture;

struct KCBatchBounds {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool bounded = false;  // false: covers everything

    // Shared area (touching edges share no pixel centre).
    bool Overlaps(const KCBatchBounds& o) const {
        if (!bounded || !o.bounded) return true;
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    void Add(const KCBatchBounds& o) {
        if (!bounded || !o.bounded) {
            *this = KCBatchBounds();
            return;
        }
        left = std::min(left, o.left);
        right = std::max(right, o.right);
        top = std::min(top, o.top);
        bottom = std::max(bottom, o.bottom);
    }
};

struct KCQueuedBatch {
    uint32_t state = 0;            // the state word it was queued with
    KCTexture* texture = nullptr;  // the texture bound for it (null: untextured)
    bool indexed = false;
    int vertexCount = 0;
    int indexCount = 0;
    std::vector<KEL::KS_VERTEX> vertices;  // grown on demand, kept for reuse
    std::vector<uint16_t> indices;
    KCBatchBounds bounds;
};

class KCBatchQueue {
public:
    static constexpr int kOpenBatches = 8;

    // The batch the draw may join (compared state bits, texture, indexing),
    // or -1 when a newer batch overlapping the draw comes first or none
    // matches.
    int Find(uint32_t compareBits, uint32_t state, const KCTexture* texture, bool indexed,
             const KCBatchBounds& bounds) const {
        for (int i = m_count - 1; i >= 0; --i) {
            const KCQueuedBatch& b = At(i);
            if (((b.state ^ state) & compareBits) == 0u && b.texture == texture && b.indexed == indexed) return i;
            if (b.bounds.Overlaps(bounds)) return -1;
        }
        return -1;
    }
    bool Full() const { return m_count >= m_limit; }
    // At most n batches open (1 to kOpenBatches); the queue must be empty.
    void SetLimit(int n) { m_limit = n < 1 ? 1 : (n > kOpenBatches ? kOpenBatches : n); }
    // Opens a batch behind the others; its index.
    int Open(uint32_t state, KCTexture* texture, bool indexed);
    // Appends vertices (already transformed, best in Staging) and the draw's
    // own indices, moved behind the batch's vertices. False, with nothing
    // appended, when an index lies outside the draw's vertices.
    bool Append(int batch, const KEL::KS_VERTEX* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                const KCBatchBounds& bounds) {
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
                         sizeof(KEL::KS_VERTEX) * static_cast<size_t>(vertexCount));
        if (b.vertexCount == 0)
            b.bounds = bounds;
        else
            b.bounds.Add(bounds);
        b.vertexCount += vertexCount;
        b.indexCount += indexCount;
        return true;
    }
    // Drops the oldest batch (after it was drawn).
    void DropFront();
    void Clear();

    int Count() const { return m_count; }
    KCQueuedBatch& At(int i) { return m_batches[Slot(i)]; }
    const KCQueuedBatch& At(int i) const { return m_batches[Slot(i)]; }
    bool Uses(const KCTexture* texture) const;
    int Vertices() const;
    int Indices() const;

    // Room for a draw's transformed vertices before its batch is known:
    // behind the newest batch, which most draws join, so that they need no
    // second copy. Valid until the next Append.
    KEL::KS_VERTEX* Staging(int count) {
        if (m_count == 0) return Room(m_scratch, 0, count);
        KCQueuedBatch& newest = At(m_count - 1);
        return Room(newest.vertices, newest.vertexCount, count);
    }

private:
    // The open batches are a ring of slots, each keeping its storage.
    static_assert((kOpenBatches & (kOpenBatches - 1)) == 0, "the ring index is masked");
    size_t Slot(int i) const { return static_cast<size_t>(m_first + i) & (kOpenBatches - 1); }
    // Room for more behind used, the store at least doubled when it grows.
    template <class T>
    static T* Room(std::vector<T>& store, int used, int more) {
        const size_t need = static_cast<size_t>(used) + static_cast<size_t>(more);
        if (store.size() < need) store.resize(std::max(need, store.size() * 2));
        return store.data() + used;
    }

    std::vector<KCQueuedBatch> m_batches = std::vector<KCQueuedBatch>(kOpenBatches);
    int m_first = 0;
    int m_count = 0;
    int m_limit = kOpenBatches;
    std::vector<KEL::KS_VERTEX> m_scratch;
};
