// Every reply parser over arbitrary datagrams: none may read past the bytes it is given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "netcfg/packet.h"

using namespace kq::netcfg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that ASan sees any read past the datagram.
    std::vector<std::uint8_t> copy(data, data + size);
    ByteView p(copy.data(), copy.size());
    static const Mac mac{1, 2, 3, 4, 5, 6};
    const Bytes requests[] = {BuildPacket(kQuery, kObjNic),
                              BuildPacket(kQueryByMac, kObjIpSettings),
                              BuildPacket(kSet, kObjSequence)};
    for (const Bytes& r : requests) {
        CheckReply(r, p);
        CheckReply(r, p, &mac, kMacPosNic);
        CheckReply(r, p, &mac, kMacPosIp);
    }
    DecodeHeader(p);
    if (auto n = DecodeNic(p)) {
        auto h = DecodeHeader(p);
        DeriveFlags(h->result, *n);
        ListingRetains(h->result, *n);
    }
    IsListingReply(p);
    ProbeScheme(p);
    DecodeSequence(p);
    DecodeIpSettings(p);
    DecodeText(p);
    DecodeDnsNames(p);
    if (auto t = ZeroFilled(p, kMinTextReply, kTextPacket)) {
        if (!DecodeText(*t)) std::abort(); // a filled reply always reads
    }
    if (auto d = ZeroFilled(p, kMinDnsNamesReply, kDnsNamesPacket)) {
        if (!DecodeDnsNames(*d)) std::abort();
    }
    DnsServers servers;
    DecodeDnsServers(p, servers);
    DecodeWlanChannel(p);
    DecodeWlanMode(p);
    DecodeWepKeys(p);
    DecodeWlanStatus(p);
    DecodeSerial(p);
    DecodeAsb(p);
    DecodeBufferSizes(p);
    DecodeConnectionIp(p);
    DecodeInfo02(p);
    DecodeInfo03(p);
    return 0;
}
