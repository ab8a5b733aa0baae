#include "engine/platform/Render.h"

#include "engine/core/Globals.h"

using KEL::KS_MATRIX;
using KEL::KS_POINT_VERTEX;
using KEL::KS_VERTEX;

void KCCamera::SetupCanvas(float, float) {}
void KCCamera::UpdateView() {}

KCRender::KCRender() { g_pRender = this; }
KCRender::~KCRender() {
    if (g_pRender == this) g_pRender = nullptr;
}
void KCRender::UseDevice(std::unique_ptr<KIRenderDevice> device) { m_pendingDevice = std::move(device); }
int KCRender::Init(void* windowHandle, float nearPlane, float farPlane) {
    m_window = windowHandle;
    m_near = nearPlane;
    m_far = farPlane;
    return -1;
}
void KCRender::SetMode(int, int, bool, bool) {}
void KCRender::ResetDevice() {}
int KCRender::BeginFrame() { return -1; }
int KCRender::EndFrame() { return -1; }
bool KCRender::Clear() { return false; }
bool KCRender::DrawBatch(const KS_VERTEX*, KCTexture*, KCRenderState, int, const uint16_t*, int) { return false; }
void KCRender::DrawPointSprites(const KS_POINT_VERTEX*, int, KCTexture*, KCRenderState) {}
void KCRender::Flush() {}
bool KCRender::ApplyState(KCRenderState) { return false; }
void KCRender::UseCameraB() {}
KCTexture* KCRender::CreateTexture(int, int) { return nullptr; }
KCTexture* KCRender::LoadTextureMemory(const void*, int) { return m_defaultTexture; }
KCTexture* KCRender::LoadTextureFile(const std::string&) { return m_defaultTexture; }
int KCRender::ReleaseTexture(KCTexture*) { return -1; }
bool KCRender::IsKnownTexture(const KCTexture*) const { return false; }
size_t KCRender::TextureCount() const { return 0; }
bool KCRender::ReadBackPng(const std::string&) { return false; }
bool KCRender::BeginPointSprites(KCTexture*, KCRenderState) { return false; }
void KCRender::AddPointSprite(float, float, float, float, uint32_t) {}
void KCRender::EndPointSprites() {}
void KCRender::DrawPointChunk() {}
bool KCRender::CreateDevice() { return false; }
void KCRender::SetProjection() {}
void KCRender::UpdateLetterbox() {}
void KCRender::SelectCamera(bool) {}
void KCRender::BindTexture(KCTexture*, KCRenderState) {}
KCTexture* KCRender::RegisterTexture(std::unique_ptr<KCTexture>) { return nullptr; }
void KCRender::ProcessReleasedTextures() {}
