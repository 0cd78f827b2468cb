#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/ExchangeTiming.h"
#include "core/ParamValue.h"
#include "core/ReceiverParam.h"
#include "platform/net/UdpSocket.h"

class SharedAuthContext;
class TiXmlDocument;

constexpr int kStatusBufferSize = 1500;

// The abstract receiver: one receiver's parameter model (attribute words, a current and a
// pending value per parameter, dirty marks), its status buffer and its sockets, and the
// virtual operations through which the console does everything it asks of a receiver.
//
// Threads: the status poll thread decodes reports while the user-interface thread stages,
// reads and applies. Value objects are guarded by the values lock (every store operation
// takes it; a caller that reads a value object it was handed holds LockValues() meanwhile).
// Sockets are guarded by the sockets lock: every exchange holds it from send to answer, so
// two threads never take each other's replies, and opening or closing waits for it.
// Lock order: sockets before values.
//
// Exchanges made in the background (the status poll, the program-information refresh: see
// BackgroundExchanges) give way to every other thread that asks for the sockets: none starts while
// such a thread waits for them, and one under way ends at once, as a failed try, when such a thread
// comes. The close of the sockets ends that one at once too. Background threads do not give way to
// each other.
//
// Each exchange takes only its own answer. Within the wait of a try, a datagram that is not the
// answer (a runt, another length, another opcode) is dropped and the wait goes on. An exchange that
// gives way while it waits leaves its answer on its way, noted with what that answer is: the datagram
// its exchange would have taken. The next exchange on that socket whose answers cannot be told from
// it (on the base's sockets, told apart only by their length: every one; on a family's that tells its
// answers apart by a kind, such as the K700's opcode echo: one of the same kind) sends nothing before
// that answer itself has come or the wait it was asked under has ended (ClearTheWay): no other
// datagram counts as that answer. A copy of any answer that the link brings right behind it (within
// ExchangeTiming::copyWindow) is dropped before the next exchange on the socket sends. An exchange on
// another socket, or of another kind, goes out at once. What cannot be told apart is a copy that the
// link brings only after the next request has gone out: the answers carry nothing that names their
// request.
//
// So an operator's exchange waits for at most the pause of the background try under way (and the
// copy window after its answer, when one came), or, when it is of the kind whose answer that try left
// on its way, for the rest of that one try. This holds per exchange: a command of n exchanges can
// wait so n times, since a background thread may take the sockets between two of them.
class ReceiverDevice {
public:
    ReceiverDevice();
    virtual ~ReceiverDevice();
    ReceiverDevice(const ReceiverDevice&) = delete;
    ReceiverDevice& operator=(const ReceiverDevice&) = delete;

    // --- virtual operations, in slot order ---------------------------------------------
    virtual bool CheckConnection(int timeoutMs) = 0;                                   // 1
    virtual bool Login(const std::string& password);                                   // 2
    virtual bool IsParamReadable(int id) const;                                        // 3
    virtual bool IsParamWritable(int id) const;                                        // 4
    virtual bool IsTableParam(int id) const;                                           // 5
    virtual bool IsKeyParam(int id) const;                                             // 6
    virtual bool IsDefinitionParam(int id) const;                                      // 7
    virtual bool IsStatusParam(int id) const;                                          // 8
    virtual bool IsConfigurationParam(int id) const;                                   // 9
    virtual bool IsEnumeratedParam(int id) const;                                      // 10
    virtual bool SetParam(int id, const std::string& value);                           // 11
    virtual bool SetTableValue(int id, int row, const std::string& value) = 0;         // 12
    virtual const ParamValue* GetParam(int id, bool pending);                          // 13
    virtual const ParamValue* GetTableValue(int id, int row, bool pending) = 0;        // 14
    virtual const ParamValue* GetSubTableValue(int id, int row, int column, bool pending);   // 15
    virtual bool SetSubTableValue(int id, int row, int column, const std::string& value);  // 16
    virtual bool ApplyConfig(int id) = 0;                                              // 17
    virtual void DiscardChanges();                                                     // 18
    virtual bool RevertParam(int id);                                                  // 19
    virtual void ResetToDefaults(bool withNetwork) = 0;                                // 20
    virtual bool Reboot() = 0;                                                         // 21
    virtual bool FactoryReset();                                                       // 22
    virtual std::string FormatParamValue(int id, int value);                           // 23
    virtual int ParseParamValue(int id, const std::string& text);                      // 24
    virtual bool PollStatus();                                                         // 25
    virtual bool AcceptStatusPacket(const std::string& senderIp, std::span<const uint8_t> packet);  // 26
    virtual bool ReadConfiguration() = 0;                                              // 27
    virtual bool RefreshProgramInfo();                                                 // 28
    virtual bool RefreshProgramGuide();                                                // 29
    virtual bool ParamEquals(int id, const std::string& text, bool pending);           // 30
    virtual bool ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key) = 0;  // 31
    virtual bool ReadCamInfo() = 0;                                                    // 32
    virtual bool EnterCamMenu() = 0;                                                   // 33
    virtual bool CloseMmi() = 0;                                                       // 34
    virtual bool ReadMmiObject() = 0;                                                  // 35
    virtual bool AnswerMmiMenu(int choice) = 0;                                        // 36
    virtual bool AnswerMmiList(int choice) = 0;                                        // 37
    virtual bool CancelMmiMenu() = 0;                                                  // 38
    virtual bool AnswerMmiEnquiry(const std::string& text) = 0;                        // 39
    virtual bool RequestStatus(uint8_t* buffer, int timeoutMs);                        // 40
    virtual bool SetCurrentParam(int id, const std::string& value, int ignored = 0);   // 41
    virtual void InitParamAttributes() = 0;                                            // 42
    virtual bool FillIdentityFromReply(std::span<const uint8_t> reply) = 0;            // 43
    virtual void CreateTableValues() = 0;                                              // 44
    virtual void DiscardTableChanges() = 0;                                            // 45
    virtual void ResetTablesToDefaults() = 0;                                          // 46
    virtual bool CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet) = 0;  // 47
    virtual std::string IdentityFieldText(int id, std::span<const uint8_t> reply) = 0;  // 48
    virtual std::string StatusFieldText(int id, const uint8_t* status, int row) = 0;   // 49
    virtual int GetCommandPortCount() = 0;                                             // 50
    virtual uint16_t GetCommandPort(int channel, bool pending) = 0;                    // 51
    // Wipes the MAC, password and key that this class's login left in the signing context it
    // signs under. The console calls it when it closes the selected receiver; CloseDevice does
    // not, since it also runs when the sockets reopen. A class without a login keeps nothing.
    virtual void ForgetLogin();

    // --- parameter store ----------------------------------------------------------------
    bool HasParam(int id) const;
    void CreateParamValues();
    void CountListEntries(int id, bool pending);
    uint16_t Attributes(int id) const { return IsValidParamId(id) ? paramAttributes[static_cast<size_t>(id)] : 0; }
    bool IsDirty(int id) const;
    std::unique_lock<std::recursive_mutex> LockValues() const { return std::unique_lock(valuesMutex_); }

    // --- sockets and exchanges ----------------------------------------------------------
    // Marks, for its lifetime, the exchanges that this thread makes with the receiver as work in the
    // background, which gives way to any other thread that asks for the receiver's sockets (see the
    // class comment). PollStatus marks its own; the content pages' refresh marks its thread. Once
    // `stopped` (when given) is raised, these exchanges send nothing more and fail at once; one
    // under way may finish the wait of its try, but makes no further try. A mark inside another
    // replaces it, stop included, for its lifetime.
    class BackgroundExchanges {
    public:
        explicit BackgroundExchanges(const ReceiverDevice& receiver, const std::atomic<bool>* stopped = nullptr);
        ~BackgroundExchanges();
        BackgroundExchanges(const BackgroundExchanges&) = delete;
        BackgroundExchanges& operator=(const BackgroundExchanges&) = delete;

    private:
        const ReceiverDevice* previousReceiver_;
        const std::atomic<bool>* previousStopped_;
    };

    bool OpenDevice(int timeoutMs, int& error, bool statusOnly = false);
    bool OpenSockets(int timeoutMs, int& error, bool usePending, bool statusOnly = false);
    void CloseDevice();
    // What an exchange with the receiver came to.
    enum class ExchangeResult {
        Answered,  // its answer came
        NoAnswer,  // none came within its tries, or it could not go out (the sockets closed, a bad request)
        // It sent nothing more: its thread works in the background and was stopped, or gave way to
        // another thread. The work it belongs to may have read only part of what it asks for.
        GaveWay,
    };
    // The two exchanges of a command channel. A family whose replies are matched otherwise than by
    // their length (the K700 family matches the echoed opcode) overrides the two exchanges below.
    // SendCommand: true when an answer of the message's length came within the tries.
    bool SendCommand(int channel, const uint8_t* message, int length)
    {
        return SendExchange(channel, message, length) == ExchangeResult::Answered;
    }
    // QueryCommand: true when a reply of expectedLength bytes (any up to 1500 for 0) came into
    // reply. receivedLength, when given, gets the true length of the last datagram received, also
    // when it was longer than the reply buffer took (-1 for none).
    bool QueryCommand(int channel, const uint8_t* request, uint8_t* reply, int requestLength, int expectedLength,
                      int* receivedLength = nullptr)
    {
        return QueryExchange(channel, request, reply, requestLength, expectedLength, receivedLength) ==
               ExchangeResult::Answered;
    }
    // The same two, with what they came to.
    virtual ExchangeResult SendExchange(int channel, const uint8_t* message, int length);
    virtual ExchangeResult QueryExchange(int channel, const uint8_t* request, uint8_t* reply, int requestLength,
                                         int expectedLength, int* receivedLength = nullptr);
    bool DecodeStatus();
    bool SocketsOpen() const;
    // Whether a status datagram is this receiver's: sent from its current RECEIVER_IP (or, with
    // pendingAddressToo, from the staged one), byte 32 the type code, and the MAC this class reads
    // from it (IdentityFieldText) the current RECEIVER_MAC. The model classes' CheckReplySender.
    bool IsOwnDatagram(const std::string& senderIp, std::span<const uint8_t> packet, int typeCode,
                       bool pendingAddressToo);

    void SetTiming(const ExchangeTiming& timing);
    ExchangeTiming Timing() const;
    // The local address the status socket binds to (any address by default).
    void SetStatusBindAddress(uint32_t address) { statusBindAddress_ = address; }

    // --- identity from discovery ----------------------------------------------------------
    void SetRequestsStatus() { requestsStatus = true; }
    bool RequestsStatus() const { return requestsStatus; }
    // Whether the datagram that the object was made from identified the receiver: its
    // from-datagram constructor's FillIdentityFromReply accepted it (see ReceiverFactory.h).
    bool Identified() const { return identified; }

    // --- documents and files -------------------------------------------------------------
    bool WriteStatusXml(const std::string& path);
    bool WriteStatusXml(FILE* stream);
    bool WriteDefinitionXml(const std::string& path);
    bool WriteDefinitionXml(FILE* stream);
    bool WriteConfigurationXml(const std::string& path);
    bool WriteConfigurationXml(FILE* stream);
    bool WriteReceiverXml(const std::string& path);
    bool WriteReceiverXml(FILE* stream);
    void BuildStatusXml(TiXmlDocument& document);
    void BuildDefinitionXml(TiXmlDocument& document);
    void BuildConfigurationXml(TiXmlDocument& document);
    void BuildReceiverXml(TiXmlDocument& document);
    // Configuration files (codes in core/ConfigFile.h). The save writes the current values and
    // replaces the file whole or not at all; the load checks the whole file, then resets the
    // pending values to the defaults (keeping the network settings unless withNetwork) and stages
    // the file's values. Neither sends anything to the receiver.
    int SaveConfigXml(const std::string& path);
    int LoadConfigXml(const std::string& path, bool withNetwork);
    // The same load from the file's bytes (the path form reads the file, at most 1 MiB, and hands
    // its bytes here).
    int LoadConfigXml(std::span<const uint8_t> contents, bool withNetwork);

    const uint8_t* StatusBuffer() const { return statusBuffer.data(); }
    // How many bytes of the status buffer the last datagram put there (0 before the first); the
    // bytes after them are left over from earlier datagrams.
    size_t StatusLength() const;

protected:
    // The StatusRequest exchange on the status channel: a report of exactly reportLength bytes
    // whose MAC at macOffset is the current RECEIVER_MAC and whose byte 32 is typeCode. False,
    // sending nothing, for a report length that no status datagram (1500 bytes at most) has.
    bool ExchangeStatusRequest(uint8_t* buffer, int timeoutMs, int reportLength, int macOffset, uint8_t typeCode);
    // After the receiver echoed new network settings: it must answer a status request at its old
    // address (the status socket then follows a new BROADCAST_STATUS_PORT), else the sockets move to
    // the staged settings and it must answer there. The caller holds the sockets lock from the send
    // on, so the poll thread waits until the receiver has been found again.
    bool FollowNetworkChange(int timeoutMs);
    // The login check of the signed-command receivers: a signed read of messageLength bytes (type
    // word 1, zeros, then nonce and tag) on a socket of its own to the current RECEIVER_IP and the
    // port, tried as every exchange is. True when an answer of exactly messageLength bytes came;
    // the context then holds the receiver's MAC and the password's first 8 characters. The context
    // is wiped first and stays wiped when the check fails; a MAC or address text that does not
    // parse (or an address no single receiver has) fails it without sending.
    bool ExchangeLoginCheck(SharedAuthContext& context, const std::string& password, int messageLength,
                            uint16_t port);
    // Writes the attribute word of one id (model classes, from InitParamAttributes).
    void SetAttribute(int id, uint16_t word);
    void ClearAttributes();
    void MarkDirty(int id, bool dirty);
    // Whether any id of a configuration group carries its dirty mark.
    bool AnyDirty(std::span<const int> ids) const;
    // Which value of each setting a group's message carried.
    enum class SentValue {
        Staged,         // the staged value when it is valid, else the current one (GetParam with pending)
        StagedIfDirty,  // that of a dirty setting; the current value of any other
    };
    // After the receiver confirmed a group: every setting of it becomes current with the value the
    // message carried (the receiver now holds that value, whether or not this write staged it), an
    // enumerated one as the decimal text of its 16-bit value, any other as its text; then every
    // dirty mark of the group clears. A setting without a valid value to carry (none staged, none
    // read; an id the model lacks or cannot read back) keeps its current value as it is.
    void CommitStaged(std::span<const int> ids, SentValue sentValue = SentValue::Staged);
    ParamValue* PendingValue(int id);
    ParamValue* CurrentValue(int id);
    const ParamValue* EmptyValue() const { return &emptyValue; }

    // The sockets lock, held for the object's lifetime; a thread that holds it already takes it
    // again at once. A thread that works in the background for this receiver takes it only once no
    // other thread waits for it; any other thread counts itself a waiter until it has it, which ends
    // the wait of a background exchange under way (AwaitReadable).
    class SocketsLock {
    public:
        explicit SocketsLock(const ReceiverDevice& receiver);
        ~SocketsLock();
        SocketsLock(const SocketsLock&) = delete;
        SocketsLock& operator=(const SocketsLock&) = delete;

    private:
        const ReceiverDevice& receiver_;
    };
    SocketsLock LockSockets() const { return SocketsLock(*this); }
    net::UdpSocket* CommandSocket(int channel);
    // Whether an exchange makes no further try (it asks before each one): its thread works in the
    // background for this receiver and was stopped, or, after the first try, another thread waits
    // for the sockets (the first goes out: it took the lock while no other thread waited).
    bool StopTrying(int attempt) const;
    // The wait for an answer on one of the receiver's sockets (the sockets lock held). In the
    // background it also ends, with Woken, as soon as another thread asks for the sockets; an
    // answer already there is still Readable.
    net::WaitResult AwaitReadable(const net::UdpSocket& socket, std::chrono::microseconds timeout) const;

    // Whether a whole datagram (at most kStatusBufferSize bytes) is the answer an exchange waits for.
    using AnswerTest = std::function<bool(std::span<const uint8_t> datagram)>;
    // Waits until the deadline for a datagram that `answers` takes, received into buffer; every other
    // one is dropped (an answer left on its way among them has come) and does not extend the wait.
    // The length of the datagram taken; kGaveWay when the wait ended early (in the background,
    // another thread asked for the sockets); else -1: the deadline passed, or the socket reported an
    // error (the receiver's port unreachable). A datagram longer than the buffer is no answer.
    // lastLength, when given, gets the true length of the last datagram received, which buffer holds
    // as far as it can (left as it was when none came).
    static constexpr long kGaveWay = -2;
    long AwaitAnswer(net::UdpSocket& socket, std::chrono::steady_clock::time_point deadline, std::span<uint8_t> buffer,
                     const AnswerTest& answers, long* lastLength = nullptr);

    // Answers on their way (see the class comment). A kind tells the answers of the exchanges on a
    // socket apart: kAnyAnswer where only the length does (the base's sockets), kNoAnswer for an
    // exchange whose answer no other exchange asks for.
    static constexpr int kAnyAnswer = -1;
    static constexpr int kNoAnswer = -2;
    // The start of an exchange whose answers are of that kind, on one of the receiver's sockets (the
    // sockets lock held): drops every datagram already queued, then waits until every answer of that
    // kind left on its way on the socket has come (and drops it) or the wait it was asked under has
    // ended, and, until the copy window after the last answer on the socket is over, drops what comes.
    // False when the exchange is to send nothing: its thread works in the background and was
    // stopped, or gives way meanwhile.
    bool ClearTheWay(net::UdpSocket& socket, int kind);
    // An exchange that gave way while it waited for its answer, whose wait would have ended at
    // waitEnd, leaves that answer on its way: the next datagram on the socket that `answers` takes.
    void LeaveAnswerOnItsWay(const net::UdpSocket& socket, int kind, std::chrono::steady_clock::time_point waitEnd,
                             AnswerTest answers);
    // A datagram that an exchange drops as not its own: when it is an answer left on its way on the
    // socket, that answer has come.
    void AnswerCame(const net::UdpSocket& socket, std::span<const uint8_t> datagram);

    std::array<uint16_t, MAX_RECEIVER_PARAM> paramAttributes{};
    std::array<std::unique_ptr<ParamValue>, MAX_RECEIVER_PARAM> pendingValues;
    std::array<std::unique_ptr<ParamValue>, MAX_RECEIVER_PARAM> currentValues;
    std::array<uint8_t, MAX_RECEIVER_PARAM> dirtyFlags{};
    std::array<uint8_t, kStatusBufferSize> statusBuffer{};
    size_t statusLength = 0;  // guarded by the values lock, as statusBuffer
    net::UdpSocket statusSocket;
    std::vector<net::UdpSocket> commandSockets;
    bool requestsStatus = false;
    bool identified = false;  // set by the from-datagram constructor (see ReceiverFactory.h)
    std::unique_ptr<ParamValue[]> mmiOptionValues;
    ParamValue emptyValue;

private:
    // Listens on the status socket for one of this receiver's reports, in one wait for the rest of
    // the status window that the datagram ends. In the background (the poll) another thread that
    // asks for the sockets ends the wait too, and the listening steps aside until that thread is
    // done, then listens on for the rest of the window.
    bool ListenForStatus();
    bool InBackground() const;
    // The tries of an exchange on one of the base's command sockets: the request sent, the pause,
    // then the wait for a datagram that `answers` takes (AwaitAnswer). The last datagram received
    // goes to buffer, as far as it holds it, and received, when given, gets its true length (-1 for
    // none). A try that gives way leaves its answer on its way.
    ExchangeResult TryExchange(net::UdpSocket& socket, std::span<const uint8_t> request, std::span<uint8_t> buffer,
                               std::chrono::milliseconds wait, const AnswerTest& answers, long* received = nullptr);

    // Whether an answer of kind `noted` can pass for one of kind `kind`.
    static bool SameKind(int noted, int kind);
    // An answer came on the socket now.
    void NoteAnswer(const net::UdpSocket& socket);
    // An answer that a background exchange left on its way, until its wait would have ended.
    struct AnswerOnItsWay {
        const net::UdpSocket* socket;
        int kind;
        std::chrono::steady_clock::time_point waitEnd;
        AnswerTest answers;
    };

    mutable std::recursive_mutex valuesMutex_;
    mutable std::recursive_mutex socketsMutex_;
    // The thread that holds the sockets lock, and how often it took it (under the lock).
    mutable std::atomic<std::thread::id> socketsOwner_{};
    mutable int socketsDepth_ = 0;
    // The threads not in the background that wait for the sockets lock.
    mutable std::atomic<int> foregroundWaiters_{0};
    // Raised by every such thread after it counts itself a waiter; lowered by a background thread
    // when it takes the lock.
    mutable net::WakeSignal socketsWanted_;
    std::vector<AnswerOnItsWay> answersOnTheirWay_;  // guarded by the sockets lock
    // When an answer last came on each socket, taken or ending a wait for it (the sockets lock).
    std::vector<std::pair<const net::UdpSocket*, std::chrono::steady_clock::time_point>> lastAnswers_;
    ExchangeTiming timing_;
    uint32_t statusBindAddress_ = net::kAnyAddress;
};
