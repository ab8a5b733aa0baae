#pragma once
// Move-only holders of one counted reference to a loaded resource
// (KCResourceManager::HoldDocument, HoldTexture): the reference is dropped
// when the holder goes, is reset or is moved onto, so acquisitions need no
// matching release. A holder knows its record, so dropping it needs no
// look-up by data pointer. When the manager frees everything (ReleaseAll,
// and its destructor), the holders still alive let go of their records:
// they then drop nothing (what they answer is freed, as for any pointer
// kept past ReleaseAll). Holders are moved and dropped under the manager's lock, so any
// thread may own one.
class KCResourceManager;
class KCResourceFile;

class KCResourceRefBase {
public:
    KCResourceRefBase(const KCResourceRefBase&) = delete;
    KCResourceRefBase& operator=(const KCResourceRefBase&) = delete;

    explicit operator bool() const { return m_data != nullptr; }
    // Drops the reference now; the holder is empty afterwards.
    void Reset();
    // The same, and when nobody else holds the resource its data are freed
    // at once instead of at the next collection: for a document read only
    // for what is built from it.
    void ResetAndFree();

protected:
    KCResourceRefBase() = default;
    KCResourceRefBase(KCResourceManager* owner, KCResourceFile* file, void* data);
    KCResourceRefBase(KCResourceRefBase&& other) noexcept { TakeFrom(other); }
    KCResourceRefBase& operator=(KCResourceRefBase&& other) noexcept;
    ~KCResourceRefBase() { Reset(); }

    void* m_data = nullptr;

private:
    friend class KCResourceManager;
    void TakeFrom(KCResourceRefBase& other) noexcept;
    // Leaves the reference counted and the holder empty (the manager's raw
    // Acquire calls, whose callers release by hand).
    void* Detach();

    KCResourceManager* m_owner = nullptr;
    KCResourceFile* m_file = nullptr;
};

template <class T>
class KTResourceRef : public KCResourceRefBase {
public:
    KTResourceRef() = default;
    KTResourceRef(KTResourceRef&&) noexcept = default;
    KTResourceRef& operator=(KTResourceRef&&) noexcept = default;

    T* get() const { return static_cast<T*>(m_data); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

private:
    friend class KCResourceManager;
    KTResourceRef(KCResourceManager* owner, KCResourceFile* file, T* data) : KCResourceRefBase(owner, file, data) {}
};

namespace pugi {
class xml_document;
}
class KCTexture;
using KCDocumentRef = KTResourceRef<pugi::xml_document>;
using KCTextureRef = KTResourceRef<KCTexture>;
