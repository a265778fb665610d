/*
 * Wraps one CFileTransmit as a program dialog that is also the port for relayed packets: OnPacket
 * feeds it what arrives, and the function it is built with carries its own packets out through the
 * core.
 */
#include "FileTransferPlugin.h"

#include "FileTransmit.h"
#include "ParlevoApp.h"
#include "meeting/MeetingCore.h"

namespace {

class FileTransferDialog final : public IAppDialog, public FilePacketPort {
public:
    void CreateWindow(wxWindow* mainWindow) override { transmit_.CreateWindow(mainWindow); }
    void SetLangText() override { transmit_.SetLangText(); }
    void OnPacket(const uint8_t* data, uint32_t length, uint32_t sender) override {
        transmit_.OnRecv(data, length, sender);
    }
    int Offer(uint32_t own, uint32_t peer) { return transmit_.SendFile(own, peer); }

private:
    // Packets go to the peer user through the core's login channel, while there is a core.
    CFileTransmit transmit_{[](uint32_t user, const uint8_t* data, uint32_t length) {
        // Looked up for each packet, because the dialog can exist without a core; the send then
        // reports false.
        CParlevoApp* app = TheApp();
        return app && app->core && app->core->SendToUser(user, data, length);
    }};
};

}  // namespace

void RegisterFileTransferPlugin(AppPlugins& plugins) {
    plugins.fileTransfer = [] { return std::make_unique<FileTransferDialog>(); };
}

int OfferFileTo(IAppDialog* dialog, uint32_t ownUser, uint32_t peerUser) {
    // The cast also yields null for a null dialog, so both cases return 0.
    auto* transfer = dynamic_cast<FileTransferDialog*>(dialog);
    return transfer ? transfer->Offer(ownUser, peerUser) : 0;
}
