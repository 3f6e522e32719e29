// Other makers' devices: the probe's text, the reading of discovery answers (every match,
// RelatesTo, scopes, the XAddr choice, the kind filter, hostile XML), the device list's
// merging, the UsernameToken digest against a vector made with the openssl command line,
// and the SOAP client against the simulator's SOAP answers on 127.0.0.1.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <regex>

#include "OnvifSim.h"
#include "onvif/OnvifClient.h"
#include "onvif/OnvifDeviceList.h"
#include "onvif/OnvifXml.h"
#include "onvif/WsDiscovery.h"
#include "unit/LoopbackHttpServer.h"
#include "web/LibCurl.h"

namespace {

using namespace tarsel::onvif;

constexpr uint32_t kSource = 0x0A090909;  // 10.9.9.9

std::string Answer(const std::string& relatesTo, const std::string& matches) {
    return "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:w=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
           "xmlns:wsdp=\"http://schemas.xmlsoap.org/ws/2006/02/devprof\"><e:Header><w:RelatesTo>" + relatesTo +
           "</w:RelatesTo></e:Header><e:Body><d:ProbeMatches>" + matches + "</d:ProbeMatches></e:Body></e:Envelope>";
}

std::string Match(const std::string& endpoint, const std::string& types, const std::string& scopes,
                  const std::string& xaddrs) {
    std::string m = "<d:ProbeMatch><w:EndpointReference><w:Address>" + endpoint +
                    "</w:Address></w:EndpointReference><d:Types>" + types + "</d:Types>";
    if (!scopes.empty()) m += "<d:Scopes>" + scopes + "</d:Scopes>";
    if (!xaddrs.empty()) m += "<d:XAddrs>" + xaddrs + "</d:XAddrs>";
    return m + "</d:ProbeMatch>";
}

TEST(Onvif, ProbesAreTwoCompactSingleTypeMessagesWithFreshVersion4Ids) {
    ProbeSet probes;
    ASSERT_TRUE(probes.Make());
    const std::regex v4("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(probes.nvtMessageId, v4)) << probes.nvtMessageId;
    EXPECT_TRUE(std::regex_match(probes.deviceMessageId, v4)) << probes.deviceMessageId;
    EXPECT_NE(probes.nvtMessageId, probes.deviceMessageId);
    for (const std::string* probe : {&probes.nvtProbe, &probes.deviceProbe}) {
        EXPECT_EQ(std::string::npos, probe->find('\n'));
        pugi::xml_document doc;
        ASSERT_EQ(XmlError::None, LoadXml(doc, *probe, kDatagramLimits));
        const pugi::xml_node types = Descendant(doc, kNsDiscovery, "Types");
        const std::string text = TrimmedText(types);
        EXPECT_EQ(std::string::npos, text.find(' ')) << "one type per probe";
        const bool nvt = probe == &probes.nvtProbe;
        EXPECT_EQ(nvt ? "dn:NetworkVideoTransmitter" : "tds:Device", text);
        EXPECT_EQ(nvt ? kNsNetwork : kNsDevice, NamespaceOf(types, text));
        EXPECT_EQ(nvt ? probes.nvtMessageId : probes.deviceMessageId,
                  TrimmedText(Descendant(doc, kNsAddressing, "MessageID")));
    }
}

TEST(Onvif, EveryProbeMatchIsReadAndOnlyOnvifDevicesWithXAddrsAreKept) {
    ProbeSet probes;
    ASSERT_TRUE(probes.Make());
    const std::string text = Answer(
        probes.deviceMessageId,
        Match("URN:UUID:0A0B0000-0000-4000-8000-00000000000A", "dn:NetworkVideoTransmitter",
              " onvif://www.onvif.org/name/Gate%20East%2FNorth\tonvif://www.onvif.org/hardware/HW-7 "
              "onvif://www.onvif.org/location/Yard onvif://www.onvif.org/MAC/00:11:22:33:44:55 http://other/scope",
              "http://169.254.3.4/onvif/device_service http://[fe80::1]/onvif/device_service "
              "http://10.1.2.3:8080/onvif/device_service") +
            Match("urn:uuid:b", "dn:NetworkVideoTransmitter", "", "") +         // no XAddrs
            Match("urn:uuid:c", "wsdp:Device", "", "http://10.1.2.4/ws") +      // a printer
            Match("urn:uuid:d", "x:Device", "", "http://10.1.2.5/ws") +         // unbound prefix
            Match("urn:uuid:e", "wsdp:Device", "onvif://www.onvif.org/type/nvr", // ONVIF by scope
                  "https://10.1.2.6/a http://10.9.9.9/onvif/device_service"));
    const ProbeAnswer answer = ParseProbeAnswer(text, kSource, probes);
    ASSERT_EQ(ProbeError::None, answer.error) << answer.reason;
    ASSERT_EQ(2u, answer.matches.size());
    EXPECT_EQ(3, answer.skipped);
    const ProbeMatch& a = answer.matches[0];
    EXPECT_EQ("urn:uuid:0a0b0000-0000-4000-8000-00000000000a", a.endpoint);
    EXPECT_EQ(std::vector<std::string>{"NetworkVideoTransmitter"}, a.types);
    EXPECT_EQ(5u, a.scopes.size());
    EXPECT_EQ("Gate East/North", a.name);
    EXPECT_EQ("HW-7", a.hardware);
    EXPECT_EQ("Yard", a.location);
    EXPECT_EQ("00:11:22:33:44:55", a.macHint);
    EXPECT_EQ(3u, a.xaddrs.size()) << "every XAddr kept";
    EXPECT_EQ("http://10.1.2.3:8080/onvif/device_service", a.xaddr) << "never link-local or IPv6";
    EXPECT_EQ("10.1.2.3", a.address);
    // The XAddr on the answer's own source address wins over the first routable one.
    EXPECT_EQ("http://10.9.9.9/onvif/device_service", answer.matches[1].xaddr);
    EXPECT_TRUE(answer.matches[1].types.empty());
    EXPECT_EQ("http://10.1.2.3/x", ChooseXAddr({"http://169.254.0.9/x", "ftp://10.1.2.2/x", "http://10.1.2.3/x"}, 0));
    EXPECT_EQ("", ChooseXAddr({"http://169.254.0.9/x", "http://[2001:db8::1]/x"}, 0));

    // Only answers to this search count, and an answer must say something.
    auto error = [&](const std::string& t) { return ParseProbeAnswer(t, kSource, probes).error; };
    const std::string good = Match("urn:uuid:f", "dn:NetworkVideoTransmitter", "", "http://10.1.2.3/");
    EXPECT_EQ(ProbeError::None, error(Answer(probes.nvtMessageId, good)));
    EXPECT_EQ(ProbeError::NotRelated, error(Answer("urn:uuid:someone-else", good)));
    EXPECT_EQ(ProbeError::NotRelated, error(Answer("", good)));
    EXPECT_EQ(ProbeError::NoMatch, error(Answer(probes.nvtMessageId, "")));
    std::string otherNs = Answer(probes.nvtMessageId, good);
    otherNs.replace(otherNs.find("2005/04/discovery"), 17, "2099/01/discovery");
    EXPECT_EQ(ProbeError::NotProbeMatches, error(otherNs)) << "names match only in their namespace";
    EXPECT_EQ(ProbeError::NotSoap, error("<a/>"));
}

TEST(Onvif, HostileXmlIsRefusedBeforeAnyTreeIsBuilt) {
    ProbeSet probes;
    ASSERT_TRUE(probes.Make());
    const std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>" +
                             Answer(probes.nvtMessageId, "&b;").substr(21);
    const ProbeAnswer a = ParseProbeAnswer(bomb, kSource, probes);
    EXPECT_EQ(ProbeError::Xml, a.error);
    EXPECT_EQ(XmlErrorText(XmlError::Doctype), a.reason);
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<x>";
    EXPECT_EQ(XmlError::TooDeep, PrescanXml(deep, kSoapLimits));
    std::string many = "<r>";
    while (many.size() < 60000) many += "<y/>";
    EXPECT_EQ(XmlError::TooMany, PrescanXml(many + "</r>", kDatagramLimits));
    EXPECT_EQ(XmlError::TooLarge, PrescanXml(std::string(1024 * 1024 + 1, ' '), kSoapLimits));
    EXPECT_EQ(XmlError::None, PrescanXml("<a x='>'><!-- <!DOCTYPE --><![CDATA[<b>]]><?p?></a>", kDatagramLimits));
    SoapAnswer soap;
    ReadSoapAnswer(deep, soap);
    EXPECT_EQ(SoapStatus::Malformed, soap.status);
    EXPECT_EQ(XmlErrorText(XmlError::TooDeep), soap.reason);
}

TEST(Onvif, UsernameTokenDigestMatchesAnIndependentVector) {
    // printf '\x00\x11...\xff' > n; cat n created password | openssl dgst -sha1 -binary | openssl base64
    const unsigned char nonce[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                     0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    const std::string_view raw(reinterpret_cast<const char*>(nonce), sizeof nonce);
    EXPECT_EQ("WyZ4doYWa0hbquddqtO5/xf0yuc=", PasswordDigest(raw, "2026-12-07T17:03:00.123Z", "Secret:pa55"));
    EXPECT_EQ("ABEiM0RVZneImaq7zN3u/w==", Base64(raw));
    EXPECT_EQ("2026-12-07T17:03:00.123Z",
              CreatedText(std::chrono::system_clock::time_point(std::chrono::milliseconds(1796662980123))));
    const std::string a = SecurityHeader("admin", "pw", std::chrono::milliseconds(0));
    const std::string b = SecurityHeader("admin", "pw", std::chrono::milliseconds(0));
    auto nonceOf = [](const std::string& h) { return h.substr(h.find("Base64Binary\">") + 14, 24); };
    EXPECT_NE(nonceOf(a), nonceOf(b)) << "a fresh nonce for every request";
}

TEST(Onvif, AnswersMergeByIdentityAcrossAdaptersUpToTheCapacity) {
    OnvifDeviceList list(2);
    ProbeMatch m;
    m.endpoint = NormaliseEndpoint(" URN:UUID:ABC ");
    m.name = "old";
    EXPECT_EQ(MergeResult::Added, list.Merge(m, "eth0", kSource));
    m.name = "new";
    m.metadataVersion = 2;
    EXPECT_EQ(MergeResult::Updated, list.Merge(m, "eth1", kSource + 1));
    m.name = "late";
    m.metadataVersion = 1;
    EXPECT_EQ(MergeResult::Updated, list.Merge(m, "eth0", kSource));
    ASSERT_EQ(1u, list.Size());
    const OnvifDevice d = list.Devices()[0];
    EXPECT_EQ((std::vector<std::string>{"eth0", "eth1"}), d.adapters);
    EXPECT_EQ(3u, d.answers);
    EXPECT_EQ("new", d.match.name) << "an older MetadataVersion does not overwrite";
    EXPECT_EQ(kSource + 1, d.sourceAddress);
    m.endpoint = "urn:uuid:def";
    EXPECT_EQ(MergeResult::Added, list.Merge(m, "eth0", kSource));
    m.endpoint = "urn:uuid:0123";
    EXPECT_EQ(MergeResult::Full, list.Merge(m, "eth0", kSource));
    EXPECT_EQ(2u, list.Size());
    EXPECT_EQ(1u, list.Dropped());
}

TEST(Onvif, UrlsScopesAndServiceAnswersReadAsDevicesWriteThem) {
    EXPECT_EQ("10.0.0.5", UrlHost("http://user:p%40ss@10.0.0.5:8080/onvif?x=1"));
    EXPECT_EQ("fe80::1", UrlHost("http://[fe80::1]:80/onvif"));
    EXPECT_EQ("cam.local", UrlHost("HTTP://CAM.local"));
    EXPECT_EQ("", UrlHost("/relative/path"));
    EXPECT_EQ("a b%zz%4", PercentDecode("a%20b%zz%4"));
    EXPECT_EQ("", NormaliseEndpoint("urn:uuid:a urn:uuid:b")) << "two addresses are no identity";
    EXPECT_EQ("urn:uuid:0a0b0c0d-0000-4000-8000-000000000001", NormaliseEndpoint("0A0B0C0D-0000-4000-8000-000000000001"));
    EXPECT_EQ("http://Example/Device", NormaliseEndpoint("http://Example/Device"));

    // GetServices when GetCapabilities names no media service; DHCP and its prefix length.
    const std::string head = "<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Body>";
    SoapAnswer services;
    ReadSoapAnswer(head + "<GetServicesResponse xmlns=\"http://www.onvif.org/ver10/device/wsdl\"><Service><Namespace>"
                          "http://www.onvif.org/ver10/events/wsdl</Namespace><XAddr>http://h/ev</XAddr></Service><Service>"
                          "<Namespace>http://www.onvif.org/ver10/media/wsdl</Namespace><XAddr>http://h/media</XAddr>"
                          "</Service></GetServicesResponse></Body></Envelope>", services);
    ASSERT_EQ(SoapStatus::Ok, services.status) << services.reason;
    EXPECT_EQ("http://h/media", ParseMediaXAddr(services.body));
    SoapAnswer network;
    ReadSoapAnswer(head + "<r:GetNetworkInterfacesResponse xmlns:r=\"http://www.onvif.org/ver10/device/wsdl\" "
                          "xmlns:t=\"http://www.onvif.org/ver10/schema\"><r:NetworkInterfaces><t:Enabled>false</t:Enabled>"
                          "</r:NetworkInterfaces><r:NetworkInterfaces><t:Info><t:HwAddress>aa:bb</t:HwAddress></t:Info><t:IPv4>"
                          "<t:Config><t:FromDHCP><t:Address>10.0.0.9</t:Address><t:PrefixLength>16</t:PrefixLength>"
                          "</t:FromDHCP><t:DHCP>true</t:DHCP></t:Config></t:IPv4></r:NetworkInterfaces>"
                          "</r:GetNetworkInterfacesResponse></Body></Envelope>", network);
    NetworkInterface n;
    ASSERT_TRUE(ParseNetworkInterfaces(network.body, n));
    EXPECT_EQ("aa:bb", n.mac);
    EXPECT_TRUE(n.dhcp);
    EXPECT_EQ(16, n.prefixLength);
    EXPECT_EQ("10.0.0.9", n.address);
    // Faults: a refusal of the credentials is told from any other fault.
    SoapAnswer fault;
    ReadSoapAnswer(head + "<Fault><Code><Value>Sender</Value><Subcode><Value xmlns:ter=\"x\">ter:NotAuthorized</Value>"
                          "</Subcode></Code><Reason><Text>no</Text></Reason></Fault></Body></Envelope>", fault);
    EXPECT_EQ(SoapStatus::AuthFault, fault.status);
    EXPECT_EQ("no", fault.reason);
    ReadSoapAnswer(head + "<Fault><Code><Value>Receiver</Value></Code></Fault></Body></Envelope>", fault);
    EXPECT_EQ(SoapStatus::Fault, fault.status);
}

TEST(Onvif, SimulatedDevicesAnswerOnlyTheirTypesWithTheirFaults) {
    std::vector<camsim::OnvifDeviceConfig> devices;
    std::string error;
    ASSERT_TRUE(camsim::ParseOnvifDevices(R"({"cameras": [
        {"ip": "10.0.0.1", "native": false, "onvif": {"types": ["Device"], "faults": {"echoMessageId": true}}},
        {"ip": "10.0.0.2", "onvif": {"faults": {"linkLocalFirst": true, "ipv6XAddrs": true}}, "count": 2},
        {"ip": "10.0.0.9", "onvif": {"faults": {"emptyProbeMatches": true}}},
        {"ip": "10.0.0.8", "name": "no onvif"}]})", &devices, &error)) << error;
    ASSERT_EQ(4u, devices.size());
    EXPECT_EQ(80, devices[0].port);
    EXPECT_EQ(8080, devices[1].port) << "a camera of the family keeps port 80 for its own pages";
    EXPECT_EQ("10.0.0.3", devices[2].ip);
    EXPECT_NE(devices[1].endpoint, devices[2].endpoint);
    EXPECT_FALSE(camsim::ParseOnvifDevices(R"({"cameras": [{"onvif": {}}]})", &devices, &error));
    EXPECT_FALSE(camsim::ParseOnvifDevices(R"({"cameras": [{"ip": "1.2.3.4", "onvif": {"replyDelayMaxMs": 900}}]})",
                                           &devices, &error));

    ProbeSet probes;
    ASSERT_TRUE(probes.Make());
    ASSERT_TRUE(camsim::ParseOnvifDevices(R"({"cameras": [
        {"ip": "10.0.0.1", "onvif": {"types": ["Device"], "faults": {"echoMessageId": true}}},
        {"ip": "10.0.0.2", "onvif": {"faults": {"linkLocalFirst": true, "ipv6XAddrs": true}}},
        {"ip": "10.0.0.9", "onvif": {"faults": {"emptyProbeMatches": true}}}]})", &devices, &error)) << error;
    EXPECT_EQ("", camsim::AnswerProbe(devices[0], probes.nvtProbe)) << "a Device-only device ignores NVT probes";
    const std::string echoed = camsim::AnswerProbe(devices[0], probes.deviceProbe);
    // Its MessageID is the probe's own, as is its RelatesTo.
    const size_t first = echoed.find(probes.deviceMessageId);
    ASSERT_NE(std::string::npos, first);
    EXPECT_NE(std::string::npos, echoed.find(probes.deviceMessageId, first + 1));
    EXPECT_EQ(ProbeError::None, ParseProbeAnswer(echoed, 0x0A000001, probes).error);
    const ProbeAnswer both = ParseProbeAnswer(camsim::AnswerProbe(devices[1], probes.nvtProbe), 0x0A000002, probes);
    ASSERT_EQ(1u, both.matches.size());
    EXPECT_EQ(3u, both.matches[0].xaddrs.size());
    EXPECT_EQ("http://10.0.0.2:8080/onvif/device_service", both.matches[0].xaddr);
    EXPECT_EQ(ProbeError::NoMatch, ParseProbeAnswer(camsim::AnswerProbe(devices[2], probes.nvtProbe), 0, probes).error);
}

// A simulated device's SOAP service on 127.0.0.1; the test changes it between requests
// through Change(), as the server's threads read it.
struct SoapDevice {
    std::mutex mutex;
    camsim::OnvifDeviceConfig config;
    int delayMs = 0;
    testsupport::LoopbackHttpServer server{testsupport::LoopbackHttpServer::Auth::None, "", "",
                                           [this](const testsupport::HttpExchange& e) {
                                               std::lock_guard<std::mutex> lock(mutex);
                                               const camsim::SoapReply r = camsim::AnswerSoap(config, e.target, e.body, false);
                                               return testsupport::HttpAnswer{static_cast<int>(r.status), r.body, delayMs};
                                           }};
    SoapDevice() {
        Change([&] {
            config.ip = "127.0.0.1";
            config.port = static_cast<uint16_t>(std::stoi(server.PortText()));
            config.maker = "Northwind";
            config.password = "pw";
        });
    }
    template <typename F>
    void Change(F change) {
        std::lock_guard<std::mutex> lock(mutex);
        change();
    }
    std::string XAddr() const { return "http://127.0.0.1:" + server.PortText() + "/onvif/device_service"; }
};

TEST(Onvif, SoapClientReadsFactsThroughAWrongClockAndTellsRefusalFromSilence) {
    SoapDevice device;
    device.Change([&] {
        device.config.clockOffsetSec = 7200;
        device.config.snapshotUri = "http://127.0.0.2:" + device.server.PortText() + "/x.jpg";
    });
    OnvifFacts facts;
    std::string why;
    ASSERT_EQ(OnvifOutcome::Verified, ReadOnvifFacts(device.XAddr(), "127.0.0.1", "admin", "pw", facts, &why)) << why;
    EXPECT_TRUE(facts.clockKnown);
    EXPECT_NEAR(7200.0, facts.clockOffset.count() / 1000.0, 3.0);
    EXPECT_EQ("Northwind", facts.info.manufacturer);
    EXPECT_EQ(24, facts.network.prefixLength);
    EXPECT_EQ("profile_1", facts.profileToken);
    // The snapshot URI names another host: kept for display, never fetched with credentials.
    EXPECT_TRUE(facts.snapshotOtherHost);
    ::CurlBuffer picture;
    EXPECT_EQ(-2, FetchOnvifSnapshot(facts, "127.0.0.1", "admin", "pw", picture));
    for (const auto& e : device.server.Requests()) EXPECT_NE("/x.jpg", e.target);
    const size_t requests = device.server.Requests().size();
    // Nor is a service address of another host contacted at all.
    OnvifFacts other;
    EXPECT_EQ(OnvifOutcome::OtherHost, ReadOnvifFacts(device.XAddr(), "127.0.0.3", "admin", "pw", other, &why));
    EXPECT_EQ(requests, device.server.Requests().size());

    // Local time written as UTC: the token dated by our own clock is tried once more.
    device.Change([&] {
        device.config.clockOffsetSec = 0;
        device.config.faults.localTimeAsUtc = true;
    });
    OnvifFacts local;
    EXPECT_EQ(OnvifOutcome::Verified, ReadOnvifFacts(device.XAddr(), "127.0.0.1", "admin", "pw", local, &why)) << why;
    EXPECT_EQ(OnvifOutcome::CredentialsRefused, ReadOnvifFacts(device.XAddr(), "127.0.0.1", "admin", "bad", local, &why));

    // Silence: nothing listens, or the answer comes after the time limit.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof any;
    ASSERT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&any), &length);
    ::close(fd);
    OnvifFacts none;
    EXPECT_EQ(OnvifOutcome::NoAnswer, ReadOnvifFacts("http://127.0.0.1:" + std::to_string(ntohs(any.sin_port)) + "/",
                                                     "127.0.0.1", "admin", "pw", none, &why));
    device.Change([&] { device.delayMs = 1500; });
    EXPECT_EQ(OnvifOutcome::NoAnswer, ReadOnvifFacts(device.XAddr(), "127.0.0.1", "admin", "pw", none, &why, {300}));
    device.Change([&] { device.delayMs = 0; });

    // A huge answer is cut at 1 MiB and read as a bad answer, not as silence.
    device.Change([&] { device.config.faults.hostileXml = "huge"; });
    EXPECT_EQ(OnvifOutcome::BadAnswer, ReadOnvifFacts(device.XAddr(), "127.0.0.1", "admin", "pw", none, &why));
}

}  // namespace
