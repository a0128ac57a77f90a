// Servers that tests start on 127.0.0.1.
import { connect } from "node:net";

// Whether something accepts connections on the port.
export async function accepts(port) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.on("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.on("error", () => resolve(false));
  });
}
