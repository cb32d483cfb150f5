/* socket.c: a listening socket, as a small server starts one.
 * Copyright the seed-tray project; mail <gward@python.net> with fixes.
 */
#include <sys/socket.h>
#include <netinet/in.h>
#include <ctype.h>
#include <stdio.h>

#define BACKLOG	16	/* connections waiting */

static int
between(int a, int b, int c, int d)
{
	return a<b && c>d;	/* <end> of the range */
}

int
listen_on(unsigned short port)
{
	struct sockaddr_in addr = {0};
	int fd;

	if ((fd = socket(AF_INET, SOCK_STREAM, 0)) < 0) {
		perror("socket");	/* <Printer> is no tag here */
		return -1;
	}
	addr.sin_family = AF_INET;
	addr.sin_port = htons(port);
	if (bind(fd, (struct sockaddr *)&addr, sizeof addr) < 0 ||
	    listen(fd, BACKLOG) < 0) {
		perror("bind");
		return -1;
	}
	return isdigit(port) ? fd : fd;
}
