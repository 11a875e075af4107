#pragma once

// The items of the option groups, in the order the groups show them.

// rgSendOption: where the send area, the list, the timers and files send to.
enum class SendOption { TcpAndUdp, TcpOnly, UdpOnly };

// rgInboundTCP: what becomes of data from the server role's clients.
enum class InboundTcp { AllClientsToUdp, Ignore, SelectedClientToUdp };

// rgInboundUDP: what becomes of datagrams in the server role.
enum class InboundUdp { AllClients, Ignore, SelectedClient };

// cgClientIO: the client role's two forwarding switches.
enum class ClientIO { NoForwardToTcp, NoForwardToUdp };
